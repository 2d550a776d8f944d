/*
 * Drives the front panel with clicks and slider moves and checks what comes out: the packets
 * recorded in bus.writes, the panel's state and the text of the readouts. Each test begins with
 * startConnected, so a generator is open before the first click. Button clicks send their packets
 * at once, while a slider updates its readout at once and sends after a second without moves.
 * Tests that compare a whole packet list clear bus.writes after their setup, so that the list
 * holds just the step under test.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "front_panel_fixture.h"
#include "widgets/image_widget.h"

namespace fgx01 {

namespace {

// The waveform button is a toggle. Pressing it programs the frequency before the level packet
// switches the output on; releasing it needs no new frequency, so a single level packet goes out.
TEST_F(FrontPanelTest, SineSendsFrequencyThenLevelAndReleasingItOneLevelPacket) {
  startConnected();
  click(controls.GrSpeedButton11);
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked());
  EXPECT_EQ(reports(), (std::vector<Bytes>{kOneKilohertz, kSineLevel}));

  bus.writes.clear();
  click(controls.GrSpeedButton11);
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  // The arguments as these tests use them are offset, amplitude, sweep running, output on and
  // waveform. The 121 is the 5 Vpp shown at the start: 0.95 x 5 x 25.5 = 121.125, rounded to 121.
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 121, 0, 0, 1)}));
  // A released button must not hand its press to a neighbour, so the four waveform buttons may all
  // be up together, which an exclusive button group would prevent.
  for (QToolButton* button : {controls.GrSpeedButton11, controls.GrSpeedButton12,
                              controls.GrSpeedButton13, controls.GrSpeedButton14}) {
    EXPECT_FALSE(button->isChecked());
  }
}

TEST_F(FrontPanelTest, WaveformButtonsReleaseEachOther) {
  startConnected();
  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton13);
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton13->isChecked());
  EXPECT_EQ(state().waveformKind, WaveformKind::Triangle);
  // The triangle is also remembered as the waveform a later sweep runs with; the sweep readout
  // depends on it.
  EXPECT_EQ(state().sweepBaseWaveform, WaveformKind::Triangle);
  // Two clicks with two packets each. The fatal check guards the index 3 below, which is the level
  // packet of the second click.
  ASSERT_EQ(bus.writes.size(), 4u);
  EXPECT_EQ(reports()[3], levelReport(127, 121, 0, 1, 3));
}

TEST_F(FrontPanelTest, AmplitudeSliderSendsOneLevelPacketASecondAfterTheLastMove) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  // The moves span 1600 ms in steps of 400 ms. A delay counted from the first move would run out
  // during the loop, so the empty list afterwards proves that each move starts the second again.
  for (int position : {45, 42, 40, 38}) {
    controls.TrackBar7->setValue(position);
    QTest::qWait(400);
  }
  EXPECT_TRUE(bus.writes.empty()) << "still within a second of the last move";
  // About 600 ms of the second are left here, and 1500 ms leaves room for a slow machine.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.writes.empty(); }, 1500));
  // Waiting longer than another full delay shows that the four moves were merged into one packet
  // and that no repeat follows.
  QTest::qWait(1200);
  // 6.2 Vpp: nearest(0.95 x 6.2 x 25.5) = nearest(150.195) = 150.
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 150, 0, 1, 1)}));
  EXPECT_EQ(controls.Image8->lastText(), "6.20  ");
}

// The slider runs downwards: position 1 is one step below the top and gives code 254. The packet
// carries 248 instead, so this test also pins the conversion from slider code to the value sent.
TEST_F(FrontPanelTest, OffsetSliderSendsOneLevelPacket) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  controls.TrackBar6->setValue(1);  // code 254, +2.5 V
  EXPECT_EQ(controls.Image7->lastText(), "2.50  ");
  ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.writes.empty(); }, 1500));
  QTest::qWait(1200);
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(248, 121, 0, 1, 1)}));
}

// Moving the frequency needs both packets, unlike the amplitude and offset sliders, which send the
// level packet alone.
TEST_F(FrontPanelTest, FrequencySliderSendsFrequencyThenLevel) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  // This first position must leave no trace in the packets, because the second move replaces it
  // before the delay has run out.
  controls.TrackBar4->setValue(60);
  controls.TrackBar4->setValue(45);  // 100 + 45 x 100 / 10 = 550 Hz
  EXPECT_EQ(controls.Image5->lastText(), "550.00 Hz       ");
  // The readout has already changed while the bus is still quiet: display and sending are separate
  // steps.
  EXPECT_TRUE(bus.writes.empty());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.writes.empty(); }, 1500));
  QTest::qWait(1200);
  // nearest(550 x 2^28 / 12e6) = 12303 = 0x300F, x 16 = 196848 = 0x0300F0.
  EXPECT_EQ(reports(), (std::vector<Bytes>{frequencyReport(0xF0, 0x00, 0x03), kSineLevel}));
}

// A click sends the panel's whole current state, including a slider value that was still waiting.
// The waiting send must then be dropped, or a fourth packet would arrive with values the generator
// already has.
TEST_F(FrontPanelTest, ButtonCancelsAPendingSliderApply) {
  startConnected();
  click(controls.GrSpeedButton11);
  controls.TrackBar7->setValue(38);
  bus.writes.clear();
  click(controls.GrSpeedButton11);  // released: one level packet, output off
  // Pressed again: a waveform change sends its frequency packet even with the amplitude change
  // pending, and the level packet carries the new amplitude; nothing follows a second later.
  click(controls.GrSpeedButton11);
  // This is longer than the slider's delay of one second, so a send that had not been cancelled
  // would show up in the list below.
  QTest::qWait(1300);
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 150, 0, 0, 1), kOneKilohertz,
                                           levelReport(127, 150, 0, 1, 1)}));
}

// The slider position is kept across ranges and read anew in each one. Position 90 is the top, so
// it gives 1000 in the 1 MHz range, 100 in the 100 kHz range and 1000 again in the 1 kHz range.
TEST_F(FrontPanelTest, RangeSwitchingKeepsTheDigitsAndTheSliderAtTheTop) {
  startConnected();
  click(controls.GrSpeedButton11);
  ASSERT_EQ(controls.TrackBar4->value(), 90);
  struct Step {
    QToolButton* button;
    double frequency;
    const char* readout;
  };
  const Step steps[] = {{controls.GrSpeedButton3, 1000, "1000.00 kHz       "},
                        {controls.GrSpeedButton4, 100, "100.000 kHz       "},
                        {controls.GrSpeedButton6, 1000, "1000.00 Hz       "}};
  for (const Step& step : steps) {
    click(step.button);
    EXPECT_TRUE(step.button->isChecked());
    // The setting is a number in the unit of the range, not in hertz: 1000 stands for 1 MHz in the
    // first step and for 1 kHz in the last.
    EXPECT_EQ(state().frequencySetting, step.frequency) << step.readout;
    EXPECT_EQ(controls.TrackBar4->value(), 90) << step.readout;
    EXPECT_EQ(controls.Image5->lastText(), step.readout);
  }
  // 1 MHz: W = 357913936 = 0x15555550; 100 kHz: 35791392 = 0x02222220.
  const std::vector<Bytes> sent = reports();
  // The sine click and the three range clicks send two packets each. The frequency packets
  // therefore have the even indexes, and 2, 4 and 6 belong to the three steps.
  ASSERT_EQ(sent.size(), 8u);
  // The word travels with its lowest byte first, so 0x15555550 becomes 0x50, 0x55, 0x55, 0x15.
  EXPECT_EQ(sent[2], frequencyReport(0x50, 0x55, 0x55, 0x15));
  EXPECT_EQ(sent[4], frequencyReport(0x20, 0x22, 0x22, 0x02));
  EXPECT_EQ(sent[6], kOneKilohertz);
}

// A range button differs from a waveform button here: clicking the pressed one does not release
// it, since some range must be selected, but sends both packets again.
TEST_F(FrontPanelTest, PressedRangeButtonStaysPressedAndRunsAgain) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  click(controls.GrSpeedButton6);
  EXPECT_TRUE(controls.GrSpeedButton6->isChecked());
  EXPECT_EQ(reports(), (std::vector<Bytes>{kOneKilohertz, kSineLevel}));
  for (QToolButton* other :
       {controls.GrSpeedButton3, controls.GrSpeedButton4, controls.GrSpeedButton5,
        controls.GrSpeedButton7, controls.GrSpeedButton8}) {
    EXPECT_FALSE(other->isChecked());
  }
}

// Choosing the square in the 1 MHz range moves the panel down to the 100 kHz range, code 7. With
// the slider still at the top, the setting becomes 100.
TEST_F(FrontPanelTest, SquareIsNotOfferedInTheOneMegahertzRange) {
  startConnected();
  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton3);
  ASSERT_EQ(state().frequencySetting, 1000);
  click(controls.GrSpeedButton12);
  EXPECT_FALSE(controls.GrSpeedButton3->isEnabled());
  EXPECT_FALSE(controls.GrSpeedButton3->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton4->isChecked());
  EXPECT_EQ(state().rangeCode, 7);
  EXPECT_EQ(state().frequencySetting, 100);
  EXPECT_EQ(state().waveformKind, WaveformKind::Square);

  // Returning to the sine offers the 1 MHz range again but does not switch back to it; the user
  // has to choose it.
  click(controls.GrSpeedButton11);
  EXPECT_TRUE(controls.GrSpeedButton3->isEnabled());
  EXPECT_TRUE(controls.GrSpeedButton4->isChecked());
  EXPECT_EQ(state().rangeCode, 7);
}

TEST_F(FrontPanelTest, ReadoutsRightAfterStart) {
  startConnected();
  EXPECT_EQ(controls.Image5->lastText(), "1000.00 Hz       ");
  EXPECT_EQ(controls.Image8->lastText(), "5.00  ");
  EXPECT_EQ(controls.Image7->lastText(), "0.00  ");
  EXPECT_EQ(controls.Label29->text(), "Vpp");
  // isHidden asks whether the widget itself was hidden, so the answer does not depend on its
  // parents being on screen.
  EXPECT_TRUE(controls.Panel13->isHidden());
  EXPECT_TRUE(controls.Label36->isHidden());
  EXPECT_TRUE(controls.Panel7->isHidden());
}

// The value for a sine of 5 Vpp is 5 / (2 x sqrt 2) = 1.768, shown as 1.77. That formula does not
// fit the other waveforms, and the panel disappears for them.
TEST_F(FrontPanelTest, RmsReadoutOnlyForTheSine) {
  startConnected();
  click(controls.GrSpeedButton11);
  EXPECT_FALSE(controls.Panel13->isHidden());
  EXPECT_EQ(controls.Image2->lastText(), "1.77");
  click(controls.GrSpeedButton12);
  EXPECT_TRUE(controls.Panel13->isHidden());
  click(controls.GrSpeedButton13);
  EXPECT_TRUE(controls.Panel13->isHidden());
}

// Position 0 gives code 255, one more than position 1, yet both read 2.50, so the readout does not
// go past the end of the scale.
TEST_F(FrontPanelTest, OffsetAtTheTopReadsTwoPointFifty) {
  startConnected();
  controls.TrackBar6->setValue(0);
  EXPECT_EQ(state().offsetCode, 255);
  EXPECT_EQ(controls.Image7->lastText(), "2.50  ");
}

// Both ends of the slider are checked across a range change: position 0 is a tenth of the range's
// top value, and the number of decimals follows the range.
TEST_F(FrontPanelTest, RangeEndsInTheReadout) {
  startConnected();
  click(controls.GrSpeedButton11);
  controls.TrackBar4->setValue(0);
  click(controls.GrSpeedButton3);
  EXPECT_EQ(controls.Image5->lastText(), "100.00 kHz       ");
  controls.TrackBar4->setValue(90);
  click(controls.GrSpeedButton8);
  EXPECT_EQ(controls.Image5->lastText(), "10.0000 Hz       ");
}

TEST_F(FrontPanelTest, SweepButtonEnablesTheSweepControls) {
  startConnected();
  const QWidget* sweepControls[] = {controls.StartSweep, controls.StopSweep, controls.Edit3,
                                    controls.Edit4, controls.Edit9};
  for (const QWidget* control : sweepControls) EXPECT_FALSE(control->isEnabled());
  // Choosing the triangle first makes it the sweep's base waveform, which is why the readout below
  // says Tri.
  click(controls.GrSpeedButton13);
  click(controls.GrSpeedButton14);
  for (const QWidget* control : sweepControls) EXPECT_TRUE(control->isEnabled());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  EXPECT_EQ(controls.Image5->lastText(), "SWEEP Tri        ");
  EXPECT_FALSE(controls.Panel7->isHidden());
  EXPECT_TRUE(window->Timer91.isActive());
  click(controls.GrSpeedButton14);
  for (const QWidget* control : sweepControls) EXPECT_FALSE(control->isEnabled());
  EXPECT_FALSE(window->Timer91.isActive());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep) << "leaving keeps the sweep kind";
}

// With a sweep, one sweep packet takes the place of the frequency packet, and the level packet
// still comes second.
TEST_F(FrontPanelTest, SweepProgramsTheDefaultFields) {
  startConnected();
  click(controls.GrSpeedButton14);
  // 1000 Hz to 10000 Hz in 10 s, linear: the worked sweep packet, then the level packet with
  // the sweep running.
  const Bytes sweepPacket =
      expectedFrame({14,   2,    0,    0x1C, 0x22, 0x6E, 0x4E, 0x25, 0x03, 0, 0,
                     0x20, 0x76, 0x05, 0,    0,    0,    0xA0, 0x0F, 0,    0, 0});
  EXPECT_EQ(reports(), (std::vector<Bytes>{sweepPacket, levelReport(127, 121, 1, 1, 6)}));
}

TEST_F(FrontPanelTest, StopSweepHoldsTheSweepAndTheBar) {
  startConnected();
  click(controls.GrSpeedButton14);
  bus.writes.clear();
  // The bar needs time to leave zero, otherwise a bar that never moved would pass as one that was
  // held.
  QTest::qWait(350);
  click(controls.StopSweep);
  EXPECT_FALSE(window->Timer91.isActive());
  const int held = controls.Bar1->value();
  EXPECT_GT(held, 0);
  QTest::qWait(300);
  EXPECT_EQ(controls.Bar1->value(), held);
  click(controls.StopSweep);
  EXPECT_TRUE(window->Timer91.isActive());
  QTest::qWait(250);
  EXPECT_NE(controls.Bar1->value(), held);
  // Holding and resuming change just the sweep flag of the level packet, from 1 to 0 and back. The
  // sweep packet is not sent again.
  EXPECT_EQ(reports(),
            (std::vector<Bytes>{levelReport(127, 121, 0, 1, 6), levelReport(127, 121, 1, 1, 6)}));
}

}  // namespace

}  // namespace fgx01
