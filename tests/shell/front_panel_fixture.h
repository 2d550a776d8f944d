#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/front_panel_assembly.h"
#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "shell/tform1.h"
#include "support/expected_frame.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"
#include "widgets/image_widget.h"
#include "windows/tform8.h"

namespace fgx01 {

using Bytes = std::vector<std::uint8_t>;

// A main window on the offscreen platform over a recording bus, with its settings in a fresh
// folder and every box answered by the recording dialogs.
class FrontPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    folders.program = folder.path() + "/";
    folders.settings = folder.path() + "/data/Brastel/FGX01";
  }

  void TearDown() override {
    if (window) window->close();
  }

  void plugGenerator() { bus.interfaces.push_back({"/dev/hidraw2", 0xfedc, 0x0e01}); }

  // A generator that this user may not open, as without the udev rule.
  void plugGeneratorWithoutAccess() {
    plugGenerator();
    bus.failOpen("/dev/hidraw2", HidAccess::Write, "Permission denied");
    bus.failOpen("/dev/hidraw2", HidAccess::Read, "Permission denied");
  }

  void start() {
    FrontPanel built = buildFrontPanel(link, folders);
    window = std::move(built.window);
    scpi = built.scpi;
    controls = PanelControls(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Lets the start-up timer run its three real ticks: for the tests about start-up and its timing.
  void waitForProbe() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->Timer3.isActive(); }, 3000));
  }

  // Runs the start-up ticks at once, up to the probe that stops the timer, for the tests that are
  // not about start-up: the same sequence without waiting 0.6 s for it.
  void runStartupTicks() {
    for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
    ASSERT_FALSE(window->Timer3.isActive()) << "the third tick runs the probe";
  }

  void startConnected() {
    plugGenerator();
    start();
    runStartupTicks();
    bus.writes.clear();
  }

  std::vector<Bytes> reports() const {
    std::vector<Bytes> all;
    for (const auto& write : bus.writes) all.push_back(write.bytes);
    return all;
  }

  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // Types text into an edit box that a readout click opened, then presses Enter.
  void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  GeneratorState& state() { return window->engine().state(); }

  QtScratchFolder folder;
  RecordingHidBus bus;
  HidLink link{bus};
  RecordingDialogs dialogs;
  ProgramFolders folders;
  std::unique_ptr<TForm1> window;
  // The window's controls, found once it is built.
  PanelControls controls;
  // The SCPI service built with the window, not listening until a test asks it to.
  ScpiService* scpi = nullptr;
};

// The report of a frequency packet for a plain waveform: no sweep step, 1000 ticks, no flags.
inline Bytes frequencyReport(std::uint8_t w0, std::uint8_t w1, std::uint8_t w2,
                             std::uint8_t w3 = 0) {
  return expectedFrame(
      {14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w0, w1, w2, w3, 0, 0, 0xE8, 0x03, 0, 0, 0});
}

inline Bytes levelReport(std::uint8_t offset, std::uint8_t amplitude, std::uint8_t sweepRunning,
                         std::uint8_t outputEnabled, std::uint8_t kind) {
  return expectedFrame({14, 5, 0, offset, amplitude, 0, sweepRunning, outputEnabled, kind});
}

// The reports of the start-up panel, worked out longhand: 1 kHz is 16 x nearest(1000 x 2^28 /
// 12e6) = 0x057620; Sine at 5 Vpp with the output on; 1000 Hz to 10000 Hz in 10 s, linear.
inline const Bytes kOneKilohertz = frequencyReport(0x20, 0x76, 0x05);
inline const Bytes kSineLevel = levelReport(127, 121, 0, 1, 1);
inline const Bytes kLinearSweep =
    expectedFrame({14,   2,    0,    0x1C, 0x22, 0x6E, 0x4E, 0x25, 0x03, 0, 0,
                   0x20, 0x76, 0x05, 0,    0,    0,    0xA0, 0x0F, 0,    0, 0});

}  // namespace fgx01
