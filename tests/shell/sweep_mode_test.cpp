/*
 * Drives the sweep button and its linear and logarithmic modes, and checks the reports sent, the
 * label and the preview. Entering the sweep sends two reports, the sweep settings and then the
 * level; leaving it sends one level report. The sweep takes its label and gain from the basic
 * waveform chosen before it, so the order of the clicks matters. The tests empty bus.writes just
 * before the step they measure.
 */
#include "front_panel_fixture.h"
#include "windows/sweep_toggle.h"

namespace fgx01 {

namespace {

using SweepModeTest = FrontPanelTest;

const Bytes kLogarithmicSweep =
    expectedFrame({14,   2,    0,    0x10, 0x71, 0x73, 0x2A, 0x19, 0, 0, 0,
                   0x20, 0x76, 0x05, 0,    0,    0,    0xF4, 0x01, 0, 0, 2});

TEST_F(SweepModeTest, LabelFollowsTheLastBasicWaveform) {
  startConnected();
  struct Case {
    QToolButton* basic;
    const char* label;
  };
  const Case cases[] = {{controls.GrSpeedButton11, "SWEEP Sine       "},
                        {controls.GrSpeedButton12, "SWEEP Sqr        "},
                        {controls.GrSpeedButton13, "SWEEP Tri        "}};
  // The labels are compared with their trailing blanks. The last click of each round leaves the
  // sweep again, so the next waveform is chosen from outside it.
  for (const Case& c : cases) {
    click(c.basic);
    click(controls.GrSpeedButton14);
    EXPECT_EQ(controls.Image5->lastText(), c.label);
    EXPECT_FALSE(c.basic->isChecked()) << "entering the sweep releases the basic waveform";
    EXPECT_TRUE(controls.TrackBar4->isHidden());
    click(controls.GrSpeedButton14);
  }
}

TEST_F(SweepModeTest, LinearThenLogarithmic) {
  startConnected();
  click(controls.GrSpeedButton14);
  EXPECT_EQ(reports(), (std::vector<Bytes>{kLinearSweep, levelReport(127, 121, 1, 1, 6)}));
  // Without this the reports from entering the sweep would be counted with those from the switch
  // to logarithmic.
  bus.writes.clear();
  click(controls.Log);
  EXPECT_EQ(reports(), (std::vector<Bytes>{kLogarithmicSweep, levelReport(127, 121, 1, 1, 6)}));
}

TEST_F(SweepModeTest, EnteringTwiceRedrawsTheLabelAndReprograms) {
  startConnected();
  click(controls.GrSpeedButton14);
  // Puts another text on the label, so finding the sweep text afterwards proves that it was drawn
  // anew.
  controls.Image5->paintText({10, 5}, "scribble");
  controls.Edit9->setText("20");
  bus.writes.clear();
  // Calls the handler directly, because a second click on the button would leave the sweep instead
  // of entering it again.
  window->engine().SpeedButton1Click();
  EXPECT_EQ(controls.Image5->lastText(), "SWEEP Sine       ");
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  EXPECT_EQ(state().sweepTime, 20);
  // 20 s gives 8000 ticks, 0x1F40.
  ASSERT_EQ(bus.writes.size(), 2u);
  // The low byte goes first: 0x40 is 64 and 0x1F times 256 is 7936, together 8000.
  EXPECT_EQ(bus.writes[0].bytes[18], 0x40);
  EXPECT_EQ(bus.writes[0].bytes[19], 0x1F);
}

TEST_F(SweepModeTest, LeavingSendsOneLevelPacketWithTheOutputOff) {
  startConnected();
  click(controls.GrSpeedButton14);
  bus.writes.clear();
  click(controls.GrSpeedButton14);
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 121, 1, 0, 6)}));
  // The waveform kind stays Sweep after leaving; only outputOff and the 0 in the level report tell
  // that the output is off.
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  EXPECT_TRUE(state().outputOff);
  EXPECT_EQ(controls.Bar1->value(), 0);
}

TEST_F(SweepModeTest, SquareBaseUsesTheSquareGainAndDrawsASquare) {
  startConnected();
  click(controls.GrSpeedButton12);
  // Changes the square's own gain, which turns the 121 of the other sweep tests into 115 in the
  // level report. A sweep that used another waveform's gain would still send 121.
  window->fineTune().sTrackBar1->setValue(0);
  click(window->fineTune().sButton1);
  bus.writes.clear();
  click(controls.GrSpeedButton14);
  ASSERT_EQ(bus.writes.size(), 2u);
  EXPECT_EQ(reports()[1], levelReport(127, 115, 1, 1, 6));
  // The preview draws the square's flat top across the picture: many blue pixels on one row.
  const QImage picture = controls.Image6->surface();
  int longestBlueRow = 0;
  for (int y = 0; y < picture.height(); ++y) {
    int blue = 0;
    // Adds one for each pure blue pixel. The count is per row and does not ask whether the pixels
    // touch.
    for (int x = 0; x < picture.width(); ++x) blue += picture.pixel(x, y) == qRgb(0, 0, 255);
    longestBlueRow = std::max(longestBlueRow, blue);
  }
  EXPECT_GT(longestBlueRow, 60);
}

}  // namespace

}  // namespace fgx01
