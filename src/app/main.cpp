#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <memory>

#include "app/unix_signals.h"
#include "device/capture_file_bus.h"
#include "device/hid_link.h"
#include "device/hidapi_bus.h"
#include "shell/tform1.h"

namespace {

ProgramFolders programFolders() {
  ProgramFolders folders;
  folders.program = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
  folders.settings =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brastel/FGX01";
  return folders;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("FGX01"));
  QApplication::setApplicationVersion(QStringLiteral(FGX01_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Front panel of the Brastel FGX01 USB function generator."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption virtualDevice(
      QStringLiteral("virtual-device"),
      QStringLiteral("Act as if a generator were connected: append every 65-byte report the "
                     "program sends to <file> instead of searching the USB bus."),
      QStringLiteral("file"));
  parser.addOption(virtualDevice);
  parser.process(app);

  std::unique_ptr<HidBus> bus;
  if (parser.isSet(virtualDevice)) {
    bus = std::make_unique<CaptureFileBus>(parser.value(virtualDevice).toStdString());
  } else {
    bus = std::make_unique<HidapiBus>();
  }
  HidLink link(*bus);

  TForm1 window(link, programFolders());
  UnixSignals terminationSignals;
  QObject::connect(&terminationSignals, &UnixSignals::terminationRequested, &window,
                   &QWidget::close);
  window.show();
  return QApplication::exec();
}
