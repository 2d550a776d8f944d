#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <functional>

#include "remote_panel_fixture.h"

namespace fgx01 {

// After any of these actions has settled, the generator holds what the panel shows: every case
// checks the exact reports and the panel's own picture of the state.

namespace {

// Frequency words, worked out longhand: 16 x nearest(F x 2^28 / 12e6).
const Bytes k100Hz = frequencyReport(0xD0, 0x8B, 0x00);
const Bytes k550Hz = frequencyReport(0xF0, 0x00, 0x03);
const Bytes k1kHz = frequencyReport(0x20, 0x76, 0x05);
const Bytes k100kHz = frequencyReport(0x20, 0x22, 0x22, 0x02);
const Bytes k700kHz = frequencyReport(0xF0, 0xEE, 0xEE, 0x0E);
const Bytes k1MHz = frequencyReport(0x50, 0x55, 0x55, 0x15);

class WireAgreementTest : public RemotePanelTest {
 public:
  // One remote function command, picked up by one poll.
  void remote(std::int32_t function, std::int32_t millihertz, std::int32_t millivolts,
              std::int32_t offsetMillivolts, std::int32_t stopMillihertz = 0,
              std::int32_t milliseconds = 0) {
    command(function, millihertz, millivolts, offsetMillivolts);
    remoteSlots().set(20, stopMillihertz);
    remoteSlots().set(21, milliseconds);
    poll();
  }

  // Opens a readout's entry and types as a user would: no clearing first.
  void enter(ImageWidget* readout, QLineEdit* entry, const QString& text, bool clickInto = false) {
    click(readout);
    ASSERT_TRUE(entry->isVisible());
    if (clickInto) click(entry);
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
  }

  // Waits out a pending deferred apply, then a little longer for anything that should not come.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->engine().Timer8().isActive(); }, 2000));
    QTest::qWait(50);
  }
};

struct AgreementCase {
  const char* situation;
  std::function<void(WireAgreementTest&)> actions;  // from a panel showing Sine at 1 kHz
  std::vector<Bytes> reports;                       // after the actions, in order
  const char* frequencyReadout;
  const char* amplitudeReadout;
};

void PrintTo(const AgreementCase& c, std::ostream* out) {
  *out << c.situation;
}

class Agreement : public WireAgreementTest, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(Agreement, GeneratorHoldsWhatThePanelShows) {
  const AgreementCase& c = GetParam();
  startRemote();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  c.actions(*this);
  settle();
  EXPECT_EQ(reports(), c.reports);
  EXPECT_EQ(controls.Image5->lastText(), c.frequencyReadout);
  EXPECT_EQ(controls.Image8->lastText(), c.amplitudeReadout);
}

// 8 Vpp sine: nearest(0.95 x 8 x 25.5) = nearest(193.8) = 194.
// 3 Vpp sine at 1000 kHz: nearest(72.675) = 73, boosted by 1.16: nearest(84.68) = 85.
// 5 Vpp square: 121, no boost in any range.
// 5 Vpp sine at 1000 kHz: 121 x 1.16 = 140.36, 140; at 700 kHz: 121 x 1.08 = 130.68, 131.
// 1 V RMS: 2.828427 Vpp: nearest(68.517) = 69.
// Offset 1 V: code 127 + nearest(50.8) = 178; trim 5: nearest(0.95 x 51 + 127) = 175.
const AgreementCase kAgreementCases[] = {
    {"amplitude slider, then 100Hz within the deferred apply",
     [](WireAgreementTest& t) {
       t.controls.TrackBar7->setValue(20);
       QTest::qWait(200);
       t.click(t.controls.GrSpeedButton7);
     },
     {k100Hz, levelReport(127, 194, 0, 1, 1)},
     "100.000 Hz       ",
     "8.00  "},
    {"typed amplitude, then 1M",
     [](WireAgreementTest& t) {
       t.enter(t.controls.Image8, t.controls.Edit7, "3");
       t.click(t.controls.GrSpeedButton3);
     },
     {k1MHz, levelReport(127, 85, 0, 1, 1)},
     "1000.00 kHz       ",
     "3.00  "},
    {"amplitude slider, then Sweep",
     [](WireAgreementTest& t) {
       t.controls.TrackBar7->setValue(20);
       t.click(t.controls.GrSpeedButton14);
     },
     {kLinearSweep, levelReport(127, 194, 1, 1, 6)},
     "SWEEP Sine       ",
     "8.00  "},
    {"frequency and amplitude sliders within one deferred apply",
     [](WireAgreementTest& t) {
       t.controls.TrackBar4->setValue(45);
       t.controls.TrackBar7->setValue(20);
     },
     {k550Hz, levelReport(127, 194, 0, 1, 1)},
     "550.00 Hz       ",
     "8.00  "},
    {"amplitude slider alone: one level packet",
     [](WireAgreementTest& t) { t.controls.TrackBar7->setValue(20); },
     {levelReport(127, 194, 0, 1, 1)},
     "1000.00 Hz       ",
     "8.00  "},
    {"1M, typed 100 puts the slider at 0, then Sqr",
     [](WireAgreementTest& t) {
       t.click(t.controls.GrSpeedButton3);
       t.enter(t.controls.Image5, t.controls.Edit1, "100");
       ASSERT_EQ(t.controls.TrackBar4->value(), 0);
       t.bus.writes.clear();
       t.click(t.controls.GrSpeedButton12);
     },
     {k100kHz, levelReport(127, 121, 0, 1, 2)},
     "100.000 kHz       ",
     "5.00  "},
    {"1M at 700 kHz, then Sqr",
     [](WireAgreementTest& t) {
       t.click(t.controls.GrSpeedButton3);
       t.enter(t.controls.Image5, t.controls.Edit1, "700");
       t.bus.writes.clear();
       t.click(t.controls.GrSpeedButton12);
     },
     {k100kHz, levelReport(127, 121, 0, 1, 2)},
     "100.000 kHz       ",
     "5.00  "},
    {"remote square at 2 GHz",
     [](WireAgreementTest& t) { t.remote(2, 2000000000, 5000, 0); },
     {k1MHz, levelReport(127, 140, 0, 1, 1), k100kHz, levelReport(127, 121, 0, 1, 2)},
     "100.000 kHz       ",
     "5.00  "},
    {"square from the panel, then remote sine at 700 kHz",
     [](WireAgreementTest& t) {
       t.click(t.controls.GrSpeedButton12);
       t.bus.writes.clear();
       t.remote(1, 700000000, 5000, 0);
     },
     {levelReport(127, 121, 0, 0, 2), levelReport(127, 121, 0, 0, 2), k700kHz,
      levelReport(127, 131, 0, 1, 1)},
     "700.00 kHz       ",
     "5.00  "},
    {"typed amplitude replaces the old value",
     [](WireAgreementTest& t) { t.enter(t.controls.Image8, t.controls.Edit7, "3"); },
     {levelReport(127, 73, 0, 1, 1)},
     "1000.00 Hz       ",
     "3.00  "},
    {"typed RMS replaces the old value",
     [](WireAgreementTest& t) { t.enter(t.controls.Image2, t.controls.Edit8, "1"); },
     {levelReport(127, 69, 0, 1, 1)},
     "1000.00 Hz       ",
     "2.83  "},
    {"typed frequency replaces the old value",
     [](WireAgreementTest& t) { t.enter(t.controls.Image5, t.controls.Edit1, "550"); },
     {k550Hz, levelReport(127, 121, 0, 1, 1)},
     "550.00 Hz       ",
     "5.00  "},
    {"typed offset, after the click into its box, replaces the old value",
     [](WireAgreementTest& t) {
       t.enter(t.controls.Image7, t.controls.Edit6, "1", true);
       EXPECT_EQ(t.controls.Image7->lastText(), "1.00  ");
     },
     {levelReport(175, 121, 0, 1, 1)},
     "1000.00 Hz       ",
     "5.00  "},
    {"offset typed twice: the reopened entry is replaced again",
     [](WireAgreementTest& t) {
       t.enter(t.controls.Image7, t.controls.Edit6, "1", true);
       t.enter(t.controls.Image7, t.controls.Edit6, "-0.5", true);
       EXPECT_EQ(t.controls.Image7->lastText(), "-0.49  ");
     },
     // Code 102: nearest(128 - 0.95 x 26) = 103.
     {levelReport(103, 121, 0, 1, 1)},
     "1000.00 Hz       ",
     "5.00  "},
    {"square, then a sweep that starts at 740 kHz",
     [](WireAgreementTest& t) {
       t.click(t.controls.GrSpeedButton14);
       t.controls.Edit3->selectAll();
       QTest::keyClicks(t.controls.Edit3, "740000");
       QTest::keyClick(t.controls.Edit3, Qt::Key_Return);
       t.click(t.controls.GrSpeedButton12);
       t.bus.writes.clear();
       t.click(t.controls.GrSpeedButton14);
     },
     // The square goes off before the sweep's start frequency reaches the generator.
     {levelReport(127, 121, 0, 0, 2),
      expectedFrame({14,   2,    0,    0xD2, 0xCE, 0x56, 0x4B, 0x27, 0xFF, 0x00, 0x00,
                     0x00, 0x63, 0xC9, 0x0F, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x04}),
      levelReport(127, 121, 1, 1, 6)},
     "SWEEP Sqr        ",
     "5.00  "},
    {"remote sweep, then remote sine at 1 kHz",
     [](WireAgreementTest& t) {
       t.remote(4, 1000000, 5000, 0, 10000000, 10000);
       EXPECT_TRUE(t.controls.GrSpeedButton14->isChecked());
       for (QWidget* control :
            {static_cast<QWidget*>(t.controls.Edit3), static_cast<QWidget*>(t.controls.Edit4),
             static_cast<QWidget*>(t.controls.Edit9), static_cast<QWidget*>(t.controls.StartSweep),
             static_cast<QWidget*>(t.controls.StopSweep)}) {
         EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
       }
       EXPECT_EQ(t.reports(), (std::vector<Bytes>{kLinearSweep, levelReport(127, 121, 1, 1, 6)}));
       t.bus.writes.clear();
       t.remote(1, 1000000, 5000, 0);
       EXPECT_FALSE(t.controls.GrSpeedButton14->isChecked());
       EXPECT_TRUE(t.controls.GrSpeedButton11->isChecked());
       EXPECT_FALSE(t.controls.Edit3->isEnabled());
       EXPECT_FALSE(t.controls.StartSweep->isEnabled());
     },
     // Leaving the sweep switches the output off (twice: the release, then the range change,
     // which restarts the sweep with the output still off); then the sine in the "10k" range.
     {levelReport(127, 121, 1, 0, 6), levelReport(127, 121, 1, 0, 6), k1kHz,
      levelReport(127, 121, 0, 1, 1)},
     "1000.0 Hz       ",
     "5.00  "},
};

INSTANTIATE_TEST_SUITE_P(Cases, Agreement, ::testing::ValuesIn(kAgreementCases));

// Walks the reports as the generator receives them: a square (level packet with waveform 2 and
// the output on) must never stand together with a frequency word above 100 kHz.
bool squareAbove100kHzSent(const std::vector<Bytes>& reports) {
  const std::uint64_t limit = 0x02222220;  // the word of 100 kHz
  std::uint64_t word = 0;
  bool square = false;
  for (const Bytes& report : reports) {
    if (report[2] == 2) {
      word = 0;
      for (int i = 0; i < 6; ++i) word |= std::uint64_t{report[12 + i]} << (8 * i);
    }
    if (report[2] == 5) square = report[9] == 2 && report[8] == 1;
    if (square && word > limit) return true;
  }
  return false;
}

TEST_F(WireAgreementTest, NoSquareAbove100kHzOnTheWireWhateverTheOrder) {
  startRemote();
  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton3);
  click(controls.GrSpeedButton12);
  remote(2, 700000000, 5000, 0);
  click(controls.GrSpeedButton12);  // released
  click(controls.GrSpeedButton12);  // pressed again in "100k"
  remote(1, 900000000, 5000, 0);
  remote(2, 2000000000, 3000, 0);
  settle();
  ASSERT_FALSE(bus.writes.empty());
  EXPECT_FALSE(squareAbove100kHzSent(reports()));
  EXPECT_TRUE(controls.GrSpeedButton4->isChecked());
  EXPECT_FALSE(controls.GrSpeedButton3->isEnabled());
  EXPECT_EQ(reports().back(), levelReport(127, 73, 0, 1, 2));
}

TEST_F(WireAgreementTest, RemoteOutputOffEndsTheSweepOnThePanel) {
  startRemote();
  remote(4, 1000000, 5000, 0, 10000000, 10000);
  ASSERT_TRUE(window->Timer91.isActive());
  bus.writes.clear();
  blocks->FGX200Data().set(10, 223);
  window->Remote->Timer5Timer();
  window->Remote->Timer5.stop();
  settle();
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 121, 1, 0, 6)}));
  EXPECT_FALSE(controls.GrSpeedButton14->isChecked());
  EXPECT_FALSE(controls.Edit3->isEnabled());
  EXPECT_FALSE(controls.StopSweep->isEnabled());
  EXPECT_FALSE(window->Timer91.isActive());
  EXPECT_EQ(controls.Bar1->value(), 0);
}

TEST_F(WireAgreementTest, TheFrequencyUnitShowsItsStart) {
  startConnected();
  click(controls.GrSpeedButton11);
  click(controls.Image5);
  QLineEdit* unit = controls.Edit5;
  ASSERT_TRUE(unit->isVisible());
  EXPECT_EQ(unit->text(), " Hz       ");
  // The box drawn as it is must look like the same box holding the unit without its trailing
  // blanks, which cannot scroll.
  QLineEdit reference(unit->parentWidget());
  reference.setGeometry(unit->geometry());
  reference.setFont(unit->font());
  reference.setStyleSheet(unit->styleSheet());
  reference.setReadOnly(true);
  reference.setEnabled(false);
  reference.setText(QStringLiteral(" Hz"));
  reference.setCursorPosition(0);
  reference.show();
  unit->raise();
  EXPECT_EQ(unit->grab().toImage(), reference.grab().toImage());
}

}  // namespace

}  // namespace fgx01
