#include "scpi/scpi_service.h"

#include "shell/tform1.h"
#include "widgets/user_dialogs.h"

namespace fgx01 {

ScpiService::ScpiService(TForm1& window, HidLink& link, ScpiInstrument::LibraryLoader loadLibrary,
                         PresetStore& presets)
    : QObject(&window),
      window_(window),
      instrument_(window, std::move(loadLibrary), presets, "0"),
      server_(instrument_, link) {
  connect(&window, &TForm1::scpiServerRequested, this, &ScpiService::menuChoice);
  // The close sequence may begin in the middle of a message (the engine lets the event loop run
  // during an apply): what is left of it, and of every other client's input, is dropped.
  connect(&window, &TForm1::closeSequenceStarted, this, [this] {
    instrument_.stop();
    server_.close();
  });
}

void ScpiService::startFromMenuChoice() {
  if (window_.scpiServerChosen()) menuChoice(true);
}

void ScpiService::menuChoice(bool on) {
  if (!on) {
    server_.close();
    return;
  }
  const Result<quint16> listening =
      server_.listen(QHostAddress::LocalHost, ScpiServer::kDefaultPort);
  if (listening) return;
  window_.showScpiServerOff();
  userDialogs().warning(&window_, QStringLiteral("FGX01"),
                        QStringLiteral("The SCPI server cannot listen on %1.")
                            .arg(QString::fromStdString(listening.reason())));
}

}  // namespace fgx01
