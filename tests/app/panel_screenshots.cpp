// Draws the front panel and Fine Tune for the docs into FOLDER:
//   panel_screenshots FOLDER
// Run on the offscreen platform (QT_QPA_PLATFORM=offscreen) or under any X server.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <functional>

#include "app/front_panel_assembly.h"
#include "device/hid_link.h"
#include "shell/tform1.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"
#include "widgets/image_widget.h"
#include "windows/tform8.h"

using namespace fgx01;

namespace {

// What to draw of a window once it has started: the picture, or a null one when it failed.
using Shot = std::function<QPixmap(TForm1&)>;

bool shoot(const QString& file, const Shot& shot) {
  QtScratchFolder folder;
  RecordingDialogs dialogs;
  RecordingHidBus bus;
  bus.interfaces = {{"/dev/hidraw2", 0xfedc, 0x0e01}};
  HidLink link(bus);
  ProgramFolders folders;
  folders.program = folder.path() + "/";
  folders.settings = folder.path() + "/data/Brastel/FGX01";
  const std::unique_ptr<TForm1> window = buildFrontPanel(link, folders).window;
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return false;
  for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
  const QPixmap picture = shot(*window);
  const bool saved = !picture.isNull() && picture.save(file);
  if (!saved) std::fprintf(stderr, "panel_screenshots: %s not written\n", qPrintable(file));
  window->close();
  return saved;
}

QPixmap settled(QWidget& widget) {
  QTest::qWait(100);
  return widget.grab();
}

QPixmap panel(TForm1& window) {
  return settled(window);
}

QPixmap sineInOneMegahertz(TForm1& window) {
  const PanelControls controls(window);
  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  QTest::mouseClick(controls.GrSpeedButton3, Qt::LeftButton);
  return settled(window);
}

Shot sineUnderSkin(int skin) {
  return [skin](TForm1& window) {
    const PanelControls controls(window);
    QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
    window.applySkin(skin);
    return settled(window);
  };
}

QPixmap fineTune(TForm1& window) {
  const PanelControls controls(window);
  controls.FineTune->trigger();
  if (!QTest::qWaitForWindowExposed(window.Form8)) return {};
  return settled(*window.Form8);
}

// The panel as a display at scale 2 shows it: every control and its text drawn with twice the
// pixels.
QPixmap scaledTwice(TForm1& window) {
  QTest::qWait(100);
  QPixmap picture(window.size() * 2);
  picture.setDevicePixelRatio(2);
  window.render(&picture);
  return picture;
}

// An amplitude typed above the panel's 10 Vpp: the status bar says what was taken instead.
QPixmap limitedAmplitude(TForm1& window) {
  const PanelControls controls(window);
  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  QTest::mouseClick(controls.Image8, Qt::LeftButton);
  controls.Edit7->clear();
  QTest::keyClicks(controls.Edit7, QStringLiteral("25"));
  QTest::keyClick(controls.Edit7, Qt::Key_Return);
  return settled(window);
}

// The Sine button with the keyboard focus, as the Tab key gives it.
QPixmap focusOnSine(TForm1& window) {
  const PanelControls controls(window);
  window.activateWindow();
  controls.GrSpeedButton11->setFocus(Qt::TabFocusReason);
  return settled(window);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: panel_screenshots FOLDER\n");
    return 2;
  }
  // Absolute: the window makes its program folder the current one while it runs.
  const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
  const struct {
    const char* file;
    Shot shot;
  } shots[] = {
      {"front-panel-start.png", panel},
      {"front-panel-sine-1m.png", sineInOneMegahertz},
      {"front-panel-skin1.png", sineUnderSkin(1)},
      {"front-panel-skin3.png", sineUnderSkin(3)},
      {"front-panel-skin8.png", sineUnderSkin(8)},
      {"fine-tune.png", fineTune},
      {"front-panel-2x.png", scaledTwice},
      {"front-panel-focus.png", focusOnSine},
      {"front-panel-notice.png", limitedAmplitude},
  };
  bool ok = true;
  for (const auto& s : shots) ok = shoot(out.filePath(QString::fromLatin1(s.file)), s.shot) && ok;
  return ok ? 0 : 1;
}
