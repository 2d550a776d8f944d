#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/front_panel_assembly.h"
#include "app/generator_connection.h"
#include "app/session_end.h"
#include "app/unix_signals.h"
#include "core/result.h"
#include "device/capture_file_bus.h"
#include "device/generator_listing.h"
#include "device/hid_link.h"
#include "hidapi/hidapi_bus.h"
#include "remote/generator_chooser.h"
#include "remote/generator_claims.h"
#include "remote/remote_blocks.h"
#include "scpi/scpi_server.h"
#include "scpi/scpi_service.h"
#include "widgets/log_categories.h"
#include "widgets/user_dialogs.h"

using namespace fgx01;

namespace {

struct Options {
  QStringList virtualDevices;
  std::string device;  // --device: a serial number or a device path; empty: any free generator
  std::optional<QString> scpi;  // ADDR:PORT
  bool list = false;
  bool verbose = false;
};

constexpr const char* kScpiDefault = "127.0.0.1:5025";

// The exit status when the generator this program would take is held by another one.
constexpr int kGeneratorHeld = 3;

// "--scpi" takes its ADDR:PORT optionally (without it: loopback at this program's usual port)
// ("--scpi", "--scpi ADDR:PORT", "--scpi=ADDR:PORT"), which the parser cannot express: the argument
// is rewritten into an option that takes a value.
QStringList withScpiValue(const QStringList& arguments) {
  QStringList out;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QStringLiteral("--scpi")) {
      const bool valueFollows = i + 1 < arguments.size() && !arguments[i + 1].startsWith('-');
      out << QStringLiteral("--scpi-at") << (valueFollows ? arguments[++i] : QString());
    } else if (argument.startsWith(QStringLiteral("--scpi="))) {
      out << QStringLiteral("--scpi-at") << argument.mid(7);
    } else {
      out << argument;
    }
  }
  return out;
}

// "ADDR:PORT" (the address may be in brackets for IPv6); false when it is not one.
bool splitEndpoint(const QString& text, QHostAddress& address, quint16& port) {
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return false;
  QString host = text.left(colon);
  if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint number = text.mid(colon + 1).toUInt(&ok);
  if (!ok || number > 65535 || !address.setAddress(host)) return false;
  port = static_cast<quint16>(number);
  return true;
}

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
                     "<file>.unplugged exists, the generator counts as pulled out. May be given "
                     "more than once: each file is a generator of its own, its serial number the "
                     "file's name without its extension."),
      QStringLiteral("file"));
  parser.addOption(virtualDevice);
  const QCommandLineOption scpiShown(
      QStringLiteral("scpi"),
      QStringLiteral("Take SCPI commands over TCP (for PyVISA: TCPIP::127.0.0.1::5025::SOCKET), "
                     "on 127.0.0.1:5025 (a further fgx01 of this user: 5026, 5027, ...) or on "
                     "[ADDR:PORT] (port 0: a free one, printed on "
                     "stderr). An address beyond loopback lets other users drive the "
                     "generator."));
  QCommandLineOption scpiAt(QStringLiteral("scpi-at"), QString(), QStringLiteral("endpoint"));
  scpiAt.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(scpiShown);
  parser.addOption(scpiAt);
  const QCommandLineOption list(
      QStringLiteral("list"),
      QStringLiteral("List the generators found (device node, USB serial number, whether you can "
                     "open them) and end; the exit status is 0 when at least one is listed."));
  const QCommandLineOption verbose(
      QStringLiteral("verbose"),
      QStringLiteral("With --list: also check each generator's HID report descriptor against the "
                     "reports the program sends."));
  const QCommandLineOption device(
      QStringLiteral("device"),
      QStringLiteral("Take only the generator with this USB serial number or at this device node "
                     "(such as /dev/fgx01/by-serial/SERIAL), and wait for it when it is not "
                     "plugged in. Without it, a generator no other fgx01 holds is taken."),
      QStringLiteral("serial|path"));
  parser.addOption(device);
  parser.addOption(list);
  parser.addOption(verbose);
  parser.process(withScpiValue(QCoreApplication::arguments()));
  Options options;
  options.virtualDevices = parser.values(virtualDevice);
  if (parser.isSet(scpiAt)) options.scpi = parser.value(scpiAt);
  if (parser.isSet(device)) options.device = QFile::encodeName(parser.value(device)).toStdString();
  options.list = parser.isSet(list);
  options.verbose = parser.isSet(verbose);
  return options;
}

ProgramFolders programFolders() {
  ProgramFolders folders;
  folders.program = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator();
  folders.settings =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brastel/FGX01";
  return folders;
}

// The capture files of --virtual-device, as file-system bytes.
std::vector<std::string> capturePaths(const Options& options) {
  std::vector<std::string> paths;
  for (const QString& file : options.virtualDevices) {
    paths.push_back(QFile::encodeName(file).toStdString());
  }
  return paths;
}

// --list: the generators on the bus (or the virtual ones), without a window.
int runList(const Options& options) {
  std::unique_ptr<HidBus> bus;
  if (!options.virtualDevices.isEmpty()) {
    bus = std::make_unique<CaptureFileBus>(capturePaths(options));
  } else {
    bus = std::make_unique<HidapiBus>();
  }
  const std::vector<std::string> lines = listGenerators(*bus, options.verbose);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  if (lines.empty()) std::fprintf(stderr, "fgx01: no FGX01 found\n");
  return lines.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  routeDiagnosticsToCategories();
  const Options options = parseArguments(argc, argv);
  if (options.list) return runList(options);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("FGX01"));
  QApplication::setApplicationVersion(QStringLiteral(FGX01_VERSION));

  // Before the blocks exist, so that no signal can end the program with their names left behind.
  UnixSignals terminationSignals;
  // A box waits for an answer in an event loop of its own, in which the request to end would
  // otherwise wait too (a box at start, or "Unable to write" in the close sequence): the
  // request closes whatever box is open, and no later box waits.
  QObject::connect(&terminationSignals, &UnixSignals::terminationRequested, &app, endBoxes);
  // A logout through the session manager closes the windows the same way.
  const SessionEnd sessionEnd(&app);

  const std::vector<std::string> captures = capturePaths(options);
  for (const std::string& capturePath : captures) {
    const Result<void> usable = CaptureFileBus::check(capturePath);
    if (!usable) {
      std::fprintf(stderr, "fgx01: %s\n", usable.reason().c_str());
      userDialogs().error(nullptr, QStringLiteral("FGX01"),
                          QStringLiteral("The capture file of --virtual-device cannot be used: ") +
                              QFile::decodeName(usable.reason().c_str()));
      return 1;
    }
  }

  Result<std::unique_ptr<RemoteBlocks>> opened = RemoteBlocks::open("");
  if (!opened) {
    // The box names the file and the cause; the paths are file-system bytes.
    const std::string text = remoteBlocksFailureText(opened.reason());
    std::fprintf(stderr, "fgx01: %s\n", text.c_str());
    userDialogs().error(nullptr, QStringLiteral("FGX01"), QFile::decodeName(text.c_str()));
    return 1;
  }
  const std::unique_ptr<RemoteBlocks> remote = std::move(*opened);

  QHostAddress scpiAddress;
  quint16 scpiPort = 0;
  if (options.scpi && options.scpi->isEmpty()) {
    scpiAddress = QHostAddress::LocalHost;
    scpiPort = ScpiServer::defaultPort(remote->instance());
  } else if (options.scpi && !splitEndpoint(*options.scpi, scpiAddress, scpiPort)) {
    std::fprintf(stderr, "fgx01: --scpi wants ADDR:PORT, such as %s, not \"%s\"\n", kScpiDefault,
                 qPrintable(*options.scpi));
    return 1;
  }

  // Claims tell other programs of this user which generator this one drives; blocks in memory
  // mean no other program can be told, and only --device decides.
  std::optional<GeneratorClaims> claims;
  if (!remote->folder().empty()) {
    claims.emplace(remote->folder(), remote->instance(), remote->blocksSuffix());
  }
  GeneratorChooser chooser(options.device, claims ? &*claims : nullptr);

  GeneratorConnection generator(captures);
  generator.link().setChooser(std::ref(chooser));
  // A generator another program holds gets no second panel, and nothing is sent to it.
  if (!generator.link().chooseNow() && chooser.lastRefusal()) {
    const std::string text = refusalText(*chooser.lastRefusal());
    std::fprintf(stderr, "fgx01: %s\n", text.c_str());
    userDialogs().error(nullptr, QStringLiteral("FGX01"), QString::fromStdString(text));
    return kGeneratorHeld;
  }
  const FrontPanel panel =
      buildFrontPanel(generator.link(), programFolders(), remote.get(), &generator.watcher());
  TForm1* const window = panel.window.get();
  ScpiService* const scpi = panel.scpi;
  if (options.scpi) {
    const Result<quint16> listening = scpi->listen(scpiAddress, scpiPort);
    if (!listening) {
      std::fprintf(stderr, "fgx01: the SCPI server cannot listen on %s\n",
                   listening.reason().c_str());
      return 1;
    }
    if (!scpiAddress.isLoopback()) {
      std::fprintf(stderr,
                   "fgx01: warning: %s is not a loopback address: any user who can reach it can "
                   "drive the generator\n",
                   qPrintable(scpiAddress.toString()));
    }
  } else {
    scpi->startFromMenuChoice();
  }
  QObject::connect(&terminationSignals, &UnixSignals::terminationRequested, window,
                   &QWidget::close);
  QObject::connect(window, &TForm1::closeSequenceDone, &app, &QCoreApplication::quit);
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
