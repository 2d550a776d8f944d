#include "scpi/scpi_service.h"

#include <cstdio>

#include "shell/tform1.h"
#include "widgets/user_dialogs.h"

namespace fgx01 {

ScpiService::ScpiService(TForm1& window, HidLink& link, ScpiInstrument::LibraryLoader loadLibrary,
                         PresetStore& presets, ScpiInstrument::SerialNumber serialNumber)
    : QObject(&window),
      window_(window),
      instrument_(window, std::move(loadLibrary), presets, std::move(serialNumber)),
      server_(instrument_, link) {
  connect(&window, &TForm1::scpiServerRequested, this, &ScpiService::menuChoice);
  // The close sequence may begin in the middle of a message (the engine lets the event loop run
  // during an apply): what is left of it, and of every other client's input, is dropped.
  connect(&window, &TForm1::closeSequenceStarted, this, [this] {
    instrument_.stop();
    server_.close();
  });
}

void ScpiService::serveInstance(int instance) {
  instance_ = instance;
  window_.nameScpiPort(menuPort());
}

Result<quint16> ScpiService::listen(const QHostAddress& address, quint16 port) {
  Result<quint16> listening = server_.listen(address, port);
  if (listening) tellListening(address, *listening);
  return listening;
}

void ScpiService::startFromMenuChoice() {
  if (window_.scpiServerChosen()) menuChoice(true);
}

void ScpiService::menuChoice(bool on) {
  if (!on) {
    server_.close();
    return;
  }
  const Result<quint16> listening = listen(QHostAddress::LocalHost, menuPort());
  if (listening) return;
  window_.showScpiServerOff();
  userDialogs().warning(&window_, QStringLiteral("FGX01"),
                        QStringLiteral("The SCPI server cannot listen on %1.")
                            .arg(QString::fromStdString(listening.reason())));
}

// Scripts read the place on stderr, however the server was started. In the window, the first
// program at its usual port says nothing: the menu item names the place. Any other place is
// told, since a client has to be pointed at it.
void ScpiService::tellListening(const QHostAddress& address, quint16 port) {
  const QString place =
      QStringLiteral("SCPI server listening on %1:%2").arg(address.toString()).arg(port);
  std::fprintf(stderr, "fgx01: %s\n", qPrintable(place));
  if (instance_ == 1 && port == ScpiServer::kDefaultPort) return;
  window_.showNotice(place);
}

}  // namespace fgx01
