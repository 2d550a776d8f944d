// Draws the main window in each state of the generator connection into FOLDER, for the docs:
//   connection_screenshots FOLDER
// Run on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under any X server.

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "app/front_panel_assembly.h"
#include "device/hid_link.h"
#include "shell/tform1.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"

using namespace fgx01;

namespace {

// The path serves three times: it lists the interface on the bus, names the one reported removed,
// and selects the one whose opening is refused.
const HidInterfaceInfo kGenerator{"/dev/hidraw2", 0xfedc, 0x0e01};

// Builds a fresh window on a recording bus for one picture. atStart fills the bus before the
// window exists; after changes the state once the start is over. False when the window was not
// exposed or the picture not saved.
bool shoot(const QString& file, const std::function<void(RecordingHidBus&)>& atStart,
           const std::function<void(TForm1&, RecordingHidBus&)>& after) {
  // Declared before the window, so they are destroyed after it, and the link before the bus it was
  // built on.
  QtScratchFolder folder;
  RecordingDialogs dialogs;
  RecordingHidBus bus;
  HidLink link(bus);
  ProgramFolders folders;
  folders.program = folder.path() + "/";
  folders.settings = folder.path() + "/data/Brastel/FGX01";
  atStart(bus);
  const std::unique_ptr<TForm1> window = buildFrontPanel(link, folders).window;
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return false;
  // Calls the timer's handler by hand instead of waiting for it, at most three times, and stops
  // once the timer is inactive.
  for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
  after(*window, bus);
  QTest::qWait(100);
  const bool saved = window->grab().save(file);
  window->close();
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: connection_screenshots FOLDER\n");
    return 2;
  }
  // Absolute: the window makes its program folder the current one while it runs.
  const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
  const auto none = [](RecordingHidBus&) {};
  const auto nothing = [](TForm1&, RecordingHidBus&) {};
  const auto plugged = [](RecordingHidBus& bus) { bus.interfaces = {kGenerator}; };
  bool ok = shoot(out.filePath("connection-connected.png"), plugged, nothing);
  // The call stands left of "&& ok", so a picture that failed earlier does not keep the next one
  // from being drawn.
  ok = shoot(out.filePath("connection-no-generator.png"), none, nothing) && ok;
  ok = shoot(out.filePath("connection-disconnected.png"), plugged,
             [](TForm1& window, RecordingHidBus& bus) {
               // The bus is emptied before the window is told, so a look at it from the handler
               // already finds no generator.
               bus.interfaces.clear();
               window.generatorInterfaceRemoved(QByteArray::fromStdString(kGenerator.path));
             }) &&
       ok;
  ok = shoot(
           out.filePath("connection-no-access.png"),
           [](RecordingHidBus& bus) {
             bus.interfaces = {kGenerator};
             // The interface stays listed while both ways of opening it are refused, which sets
             // this state apart from having no generator.
             bus.failOpen(kGenerator.path, HidAccess::Write, "Permission denied");
             bus.failOpen(kGenerator.path, HidAccess::Read, "Permission denied");
           },
           nothing) &&
       ok;
  return ok ? 0 : 1;
}
