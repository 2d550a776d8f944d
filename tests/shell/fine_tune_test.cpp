/*
 * Tests the Fine Tune window, whose sliders hold a proposed trim until the matching Apply button
 * stores it in the generator state and sends a level packet. The expected bytes show how a trim
 * scales the offset and the amplitude. Other tests follow the trims through closing the window, a
 * restart and the settings file, which is read by the start-up probe and not when the window is
 * made.
 */
#include "front_panel_fixture.h"
#include "windows/tform8.h"

namespace fgx01 {

namespace {

class FineTuneTest : public FrontPanelTest {
 protected:
  // Moves the offset slider and lets the deferred apply send its level packet.
  void setOffsetCode(int code) {
    // The slider runs opposite to the code. QSlider signals only a changed value, so the code
    // asked for should differ from the current one for a packet to be sent.
    controls.TrackBar6->setValue(255 - code);
    // Timer8 going idle marks the end of the one-second delay; clearing the bus earlier would let
    // that packet be counted later.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->engine().Timer8().isActive(); }, 2000));
    bus.writes.clear();
  }
};

TEST_F(FineTuneTest, OpensModelessAtItsPlace) {
  startConnected();
  controls.FineTune->trigger();
  TForm8& fineTune = window->fineTune();
  EXPECT_TRUE(fineTune.isVisible());
  EXPECT_FALSE(fineTune.isModal());
  EXPECT_EQ(fineTune.windowTitle(), "Fine Tune");
  EXPECT_EQ(fineTune.geometry(), QRect(440, 24, 352, 312));
  // 5 is the middle position and the trim in use when no settings are stored.
  for (QSlider* slider : {fineTune.TrackBar1, fineTune.sTrackBar1, fineTune.TrackBar2}) {
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 5);
  }
  QStringList captions;
  for (const QLabel* label : fineTune.findChildren<QLabel*>()) captions << label->text();
  for (const char* expected : {"Amplitude, Sine & Triangle wave", "Amplitude, Square wave",
                               "Offset range size", "-5%", "+5%"}) {
    EXPECT_TRUE(captions.contains(expected)) << expected;
  }
  controls.FineTune->trigger();
  EXPECT_TRUE(fineTune.isVisible()) << "opening it again only brings it forward";
}

TEST_F(FineTuneTest, OffsetApplyChangesTheNextLevelPacketAtOnce) {
  startConnected();
  click(controls.GrSpeedButton11);
  setOffsetCode(255);
  TForm8& fineTune = window->fineTune();
  struct Step {
    int code;
    int trim;
    std::uint8_t offsetByte;
  };
  // The bytes match 127 + (code - 127) x (0.90 + 0.01 x trim), rounded. Code 255 with trim 5 gives
  // 127 + 128 x 0.95 = 248.6, so 249; with trim 0 it gives 242.2, so 242. Code 127 is 0 V and does
  // not move.
  const Step steps[] = {{255, 10, 255}, {255, 5, 249}, {255, 0, 242},
                        {127, 0, 127},  {128, 0, 128}, {128, 10, 128}};
  for (const Step& step : steps) {
    if (state().offsetCode != step.code) setOffsetCode(step.code);
    fineTune.TrackBar2->setValue(step.trim);
    click(fineTune.Button2);
    // Apply sends a packet even if the trim is unchanged, as in the step from code 255 to 127 with
    // trim 0.
    ASSERT_EQ(bus.writes.size(), 1u) << step.code << " " << step.trim;
    EXPECT_EQ(bus.writes[0].bytes[4], step.offsetByte) << step.code << " " << step.trim;
    EXPECT_EQ(state().trims.Offset, step.trim);
    bus.writes.clear();
  }
}

TEST_F(FineTuneTest, SquareGainWhileSineLeavesTheAmplitudeUntilSquareIsChosen) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  window->fineTune().sTrackBar1->setValue(0);
  click(window->fineTune().sButton1);
  // The amplitude byte still uses the sine gain at its middle position: 5 x 0.95 x 25.5 = 121.1,
  // so 121.
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 121, 0, 1, 1)}));
  click(controls.GrSpeedButton12);
  // 5 V x 0.90 x 25.5 = 114.75.
  ASSERT_EQ(bus.writes.size(), 3u);
  EXPECT_EQ(reports()[2], levelReport(127, 115, 0, 1, 2));
}

// Moving a slider stores nothing by itself. Closing hides the window without resetting it, so the
// unapplied position is there when it opens again.
TEST_F(FineTuneTest, CloseWithUnappliedMovesChangesNothing) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  controls.FineTune->trigger();
  window->fineTune().TrackBar1->setValue(0);
  window->fineTune().TrackBar2->setValue(10);
  click(window->fineTune().Button3);
  EXPECT_FALSE(window->fineTune().isVisible());
  EXPECT_EQ(state().trims.Gain_1, 5);
  EXPECT_EQ(state().trims.Offset, 5);
  EXPECT_TRUE(bus.writes.empty());
  controls.FineTune->trigger();
  EXPECT_EQ(window->fineTune().TrackBar1->value(), 0) << "the slider keeps its position";
}

TEST_F(FineTuneTest, AppliedTrimsSurviveARestart) {
  startConnected();
  window->fineTune().TrackBar1->setValue(10);
  click(window->fineTune().Button1);
  window->fineTune().TrackBar2->setValue(2);
  click(window->fineTune().Button2);
  window->close();
  // The first window must be gone before start() builds another on the same link. The settings
  // folder belongs to the fixture, so the second window finds what the first one stored.
  window.reset();

  start();
  runStartupTicks();
  EXPECT_EQ(state().trims.Gain_1, 10);
  EXPECT_EQ(state().trims.Offset, 2);
  EXPECT_EQ(state().trims.Gain_2, 5);
  EXPECT_EQ(window->fineTune().TrackBar1->value(), 10);
  EXPECT_EQ(window->fineTune().TrackBar2->value(), 2);
}

// The window is made on first use: opened before the probe it shows the start values, and the
// probe then puts the trims it read on its sliders.
TEST_F(FineTuneTest, OpenedBeforeTheProbeItShowsTheTrimsOnceRead) {
  // The file has to exist before the probe runs, and the fresh scratch folder has no settings
  // folder yet. The three values differ from each other and from 5, so a mixed-up slider would
  // show. No generator is plugged in: the trims are read without one.
  QDir().mkpath(folders.settings);
  QFile ini(folders.settings + "/FGX01.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Calibration]\nGain_1=9\nOffset=1\nGain_2=3\n");
  ini.close();
  start();
  // Reads the pointer directly, since fineTune() would make the window.
  EXPECT_EQ(window->Form8, nullptr) << "not made before it is used";
  controls.FineTune->trigger();
  ASSERT_NE(window->Form8, nullptr);
  EXPECT_TRUE(window->Form8->isVisible());
  EXPECT_EQ(window->Form8->TrackBar1->value(), 5);
  runStartupTicks();
  EXPECT_EQ(window->Form8->TrackBar1->value(), 9);
  EXPECT_EQ(window->Form8->TrackBar2->value(), 1);
  EXPECT_EQ(window->Form8->sTrackBar1->value(), 3);
}

// QSlider limits its value to 0..10, but that must not flow back into the state: 15 and -3 stay as
// the file has them while the sliders stand at 10 and 0.
TEST_F(FineTuneTest, StoredTrimOutsideTheSliderIsKeptAsRead) {
  QDir().mkpath(folders.settings);
  QFile ini(folders.settings + "/FGX01.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Calibration]\nGain_1=15\nOffset=-3\n");
  ini.close();
  start();
  runStartupTicks();
  EXPECT_EQ(state().trims.Gain_1, 15);
  EXPECT_EQ(state().trims.Offset, -3);
  EXPECT_EQ(window->fineTune().TrackBar1->value(), 10);
  EXPECT_EQ(window->fineTune().TrackBar2->value(), 0);
}

}  // namespace

}  // namespace fgx01
