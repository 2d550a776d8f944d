#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/front_panel_assembly.h"
#include "app/generator_connection.h"
#include "app/unix_signals.h"
#include "core/log_categories.h"
#include "device/capture_file_bus.h"
#include "panel/user_dialogs.h"
#include "remote/remote_blocks.h"

using namespace fgx01;

namespace {

struct Options {
  std::optional<QString> virtualDevice;
};

// Read before any window exists, so that --help and --version work without a display.
Options parseArguments(int argc, char* argv[]) {
  QCoreApplication arguments(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("fgx01"));
  QCoreApplication::setApplicationVersion(QStringLiteral(FGX01_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Front panel of the Brastel FGX01 USB function generator."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption virtualDevice(
      QStringLiteral("virtual-device"),
      QStringLiteral("Act as if a generator were connected: append every 65-byte report the "
                     "program sends to <file> instead of searching the USB bus. While "
                     "<file>.unplugged exists, the generator counts as pulled out."),
      QStringLiteral("file"));
  parser.addOption(virtualDevice);
  parser.process(arguments);
  Options options;
  if (parser.isSet(virtualDevice)) options.virtualDevice = parser.value(virtualDevice);
  return options;
}

ProgramFolders programFolders() {
  ProgramFolders folders;
  folders.program = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
  folders.settings =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brastel/FGX01";
  return folders;
}

}  // namespace

int main(int argc, char* argv[]) {
  routeDiagnosticsToCategories();
  const Options options = parseArguments(argc, argv);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("FGX01"));
  QApplication::setApplicationVersion(QStringLiteral(FGX01_VERSION));

  // Before the blocks exist, so that no signal can end the program with their names left behind.
  UnixSignals terminationSignals;

  // File names are file-system bytes.
  std::string capturePath;
  if (options.virtualDevice) {
    capturePath = QFile::encodeName(*options.virtualDevice).toStdString();
    const Result<void> usable = CaptureFileBus::check(capturePath);
    if (!usable) {
      std::fprintf(stderr, "fgx01: %s\n", usable.reason().c_str());
      userDialogs().error(nullptr, QStringLiteral("FGX01"),
                          QStringLiteral("The capture file of --virtual-device cannot be used: ") +
                              QFile::decodeName(usable.reason().c_str()));
      return 1;
    }
  }

  std::string blocksError;
  const std::unique_ptr<RemoteBlocks> remote = RemoteBlocks::open("", blocksError);
  if (!remote) {
    // The box names the file and the cause; the paths are file-system bytes.
    const std::string text = remoteBlocksFailureText(blocksError);
    std::fprintf(stderr, "fgx01: %s\n", text.c_str());
    userDialogs().error(nullptr, QStringLiteral("FGX01"), QFile::decodeName(text.c_str()));
    return 1;
  }

  GeneratorConnection generator(capturePath);
  const std::unique_ptr<TForm1> window =
      buildFrontPanel(generator.link(), programFolders(), remote.get(), &generator.watcher());
  QObject::connect(&terminationSignals, &UnixSignals::terminationRequested, window.get(),
                   &QWidget::close);
  QObject::connect(window.get(), &TForm1::closeSequenceDone, &app, &QCoreApplication::quit);
  int exitCode = 0;
  if (terminationSignals.requested()) {
    // A signal came while the window was being made: nothing to wait for.
    window->close();
  } else {
    window->show();
    exitCode = QApplication::exec();
  }
  // The close command may still be on its way to the generator.
  generator.finish();
  return exitCode;
}
