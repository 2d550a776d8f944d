/*
 * Drives the panel's typed entries through real clicks and key presses, then compares the
 * generator state, the sliders, the readout texts and the packets on the recording bus. A click on
 * a readout swaps it for an edit box; Enter ends the entry with the value taken, limited or
 * refused, while Escape or a loss of focus drops it. Accepted frequencies go out at once, but
 * amplitudes wait about a second on Timer8, so the checks made right after Enter differ between
 * them. Later tests cover the status bar notice that explains a limited or refused value, and the
 * three sweep fields, which are read together.
 */
#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <QStatusBar>
#include <functional>

#include "front_panel_fixture.h"
#include "shell/status_notice.h"
#include "widgets/image_widget.h"

namespace fgx01 {

namespace {

using EntriesTest = FrontPanelTest;

// One typed text and what Enter must leave behind. A refused text expects the starting values,
// 1000 Hz and slider 90.
struct FrequencyCase {
  const char* typed;
  // Chooses between two packets and none in the test. For "1000" and "1e3" the setting and the
  // slider end where they began, so the packet count alone tells acceptance from refusal.
  bool accepted;
  double frequency;  // the setting afterwards
  int slider;        // TrackBar4 afterwards
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages instead of
// dumping the struct's bytes. The quotes make the blanks in "550 " and "  550" visible.
void PrintTo(const FrequencyCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class FrequencyEntry : public FrontPanelTest,
                       public ::testing::WithParamInterface<FrequencyCase> {};

// Range "1kHz" (100..1000 Hz), starting at 1000 Hz with the slider at 90.
TEST_P(FrequencyEntry, InTheOneKilohertzRange) {
  const FrequencyCase& c = GetParam();
  startConnected();
  click(controls.GrSpeedButton11);
  // Choosing the waveform sends packets of its own, which must not be counted with those of the
  // entry.
  bus.writes.clear();
  click(controls.Image5);
  ASSERT_FALSE(controls.Edit1->isHidden());
  EXPECT_TRUE(controls.Image5->isHidden());
  EXPECT_EQ(controls.Edit1->text(), "1000");
  // The unit sits in its own box, Edit5, and its padding is part of the expected text.
  EXPECT_EQ(controls.Edit5->text(), " Hz       ");
  type(controls.Edit1, QString::fromLatin1(c.typed));
  EXPECT_TRUE(controls.Edit1->isHidden());
  EXPECT_TRUE(controls.Edit5->isHidden());
  EXPECT_FALSE(controls.Image5->isHidden());
  // An exact comparison: 99.9999999995 lies just under the lower limit, is let through by a small
  // tolerance, and is stored as typed, not pulled up to 100.
  EXPECT_EQ(state().frequencySetting, c.frequency);
  EXPECT_EQ(controls.TrackBar4->value(), c.slider);
  EXPECT_EQ(bus.writes.size(), c.accepted ? 2u : 0u) << "an accepted value applies at once";
}

// In this range the slider follows (frequency - 100) / 10: 550 gives 45, and 550.5 gives 45.05,
// which still lands on 45. The rows also fix the number syntax: an exponent, leading blanks and a
// single comma as decimal point are read, while a trailing blank, two commas or an empty text are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyEntry,
    ::testing::Values(FrequencyCase{"550", true, 550, 45}, FrequencyCase{"1000", true, 1000, 90},
                      FrequencyCase{"99.9999999995", true, 99.9999999995, 0},
                      FrequencyCase{"99.99", false, 1000, 90},
                      FrequencyCase{"1001", false, 1000, 90}, FrequencyCase{"1e3", true, 1000, 90},
                      FrequencyCase{"550,5", true, 550.5, 45},
                      FrequencyCase{"5,5,0", false, 1000, 90},
                      FrequencyCase{"550 ", false, 1000, 90}, FrequencyCase{"  550", true, 550, 45},
                      FrequencyCase{"", false, 1000, 90}));

// The typed number is in the unit of the chosen range, so 250 means 250 kHz and the state holds
// 250, not 250000.
TEST_F(EntriesTest, FrequencyInTheOneMegahertzRangeIsInKilohertz) {
  startConnected();
  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton3);
  click(controls.Image5);
  type(controls.Edit1, "250");
  EXPECT_EQ(state().frequencySetting, 250);
  EXPECT_EQ(controls.Image5->lastText(), "250.00 kHz       ");
  click(controls.Image5);
  // A value typed in hertz by habit is read as 1000000 kHz, beyond the range, and the earlier 250
  // stays.
  type(controls.Edit1, "1000000");
  EXPECT_EQ(state().frequencySetting, 250);
}

// The click must leave the edit box closed, since in sweep mode the frequency comes from the sweep
// fields.
TEST_F(EntriesTest, FrequencyReadoutCannotBeClickedInSweepMode) {
  startConnected();
  click(controls.GrSpeedButton14);
  click(controls.Image5);
  EXPECT_TRUE(controls.Edit1->isHidden());
}

// One typed amplitude in Vpp with the limited value, the slider position and the padded readout it
// must lead to.
struct AmplitudeCase {
  const char* typed;
  double amplitude;
  int slider;
  const char* readout;
};

void PrintTo(const AmplitudeCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class AmplitudeEntry : public FrontPanelTest,
                       public ::testing::WithParamInterface<AmplitudeCase> {};

// Out-of-range amplitudes are moved to the nearest limit, unlike frequencies, which are refused.
TEST_P(AmplitudeEntry, ClampedAndTheSliderFollows) {
  const AmplitudeCase& c = GetParam();
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  click(controls.Image8);
  EXPECT_EQ(controls.Edit7->text(), "5.00");
  type(controls.Edit7, QString::fromLatin1(c.typed));
  EXPECT_TRUE(controls.Edit7->isHidden());
  EXPECT_EQ(state().amplitudeSetting, c.amplitude);
  EXPECT_EQ(controls.TrackBar7->value(), c.slider);
  EXPECT_EQ(controls.Image8->lastText(), c.readout);
  // Must be checked straight after Enter, before the event loop has run long enough for the
  // deferred apply to fire.
  EXPECT_TRUE(bus.writes.empty()) << "the amplitude applies a second later";
  // 1500 ms leaves a margin over the one-second delay. A single packet follows, where a frequency
  // entry sends two.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.writes.empty(); }, 1500));
  EXPECT_EQ(bus.writes.size(), 1u);
}

// The slider runs downwards, at (10 - amplitude) x 10: 0.2 gives 98, 10 gives 0, and 7.25 gives
// 27.5, rounded to 28.
INSTANTIATE_TEST_SUITE_P(Table, AmplitudeEntry,
                         ::testing::Values(AmplitudeCase{"0", 0.2, 98, "0.20  "},
                                           AmplitudeCase{"12", 10, 0, "10.00  "},
                                           AmplitudeCase{"7.25", 7.25, 28, "7.25  "}));

// For a sine, Vpp = RMS x 2 x sqrt(2). The starting 5 Vpp therefore shows as 1.77, and typing 1
// gives 2.83 Vpp with the slider at (10 - 2.83) x 10 = 71.7, rounded to 72.
TEST_F(EntriesTest, RmsEntrySetsThePeakToPeakAmplitude) {
  startConnected();
  click(controls.GrSpeedButton11);
  click(controls.Image2);
  EXPECT_EQ(controls.Edit8->text(), "1.77");
  type(controls.Edit8, "1");
  EXPECT_NEAR(state().amplitudeSetting, 2.8284271247461903, 1e-12);
  EXPECT_EQ(controls.Image8->lastText(), "2.83  ");
  EXPECT_EQ(controls.Image2->lastText(), "1.00");
  EXPECT_EQ(controls.TrackBar7->value(), 72);

  // 5 V RMS would be 14.14 Vpp. The limit is put on the peak-to-peak value, so the amplitude
  // becomes 10 and the RMS readout falls back to 10 / 2.828 = 3.54.
  click(controls.Image2);
  type(controls.Edit8, "5");
  EXPECT_EQ(state().amplitudeSetting, 10);
  EXPECT_EQ(controls.Image2->lastText(), "3.54");
}

// The offset is kept as a whole-number code with 127 for 0 V, so the readout can differ slightly
// from the typed text.
struct OffsetCase {
  const char* typed;
  int code;
  int slider;
  const char* readout;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class OffsetEntry : public FrontPanelTest, public ::testing::WithParamInterface<OffsetCase> {};

// The typed voltage is limited to 2.5 V either way, rounded to a code, and shown again from that
// code.
TEST_P(OffsetEntry, ClampedRoundedAndTheSliderFollows) {
  const OffsetCase& c = GetParam();
  startConnected();
  click(controls.Image7);
  type(controls.Edit6, QString::fromLatin1(c.typed));
  EXPECT_EQ(state().offsetCode, c.code);
  EXPECT_EQ(controls.TrackBar6->value(), c.slider);
  EXPECT_EQ(controls.Image7->lastText(), c.readout);
  EXPECT_TRUE(state().levelChanged);
}

// One code step is 2.5 / 127 V, about 0.0197 V, and the slider is 255 - code. For 1.23 V that is
// 62.48 steps, rounded to 62: code 189, slider 66, readout 1.22. For -1.25 V it is -63.5 steps,
// rounded to -64: code 63, readout -1.26.
INSTANTIATE_TEST_SUITE_P(Table, OffsetEntry,
                         ::testing::Values(OffsetCase{"3", 254, 1, "2.50  "},
                                           OffsetCase{"-1.25", 63, 192, "-1.26  "},
                                           OffsetCase{".", 127, 128, "0.00  "},
                                           OffsetCase{"1.23", 189, 66, "1.22  "}));

// The slider reaches code 255, one step past what typing allows: 128 x 2.5 / 127 = 2.52 V. The
// editor opens with that value, not with the 2.50 limit.
TEST_F(EntriesTest, OffsetEditorAtTheTopShowsTheUnlimitedValue) {
  startConnected();
  controls.TrackBar6->setValue(0);
  click(controls.Image7);
  EXPECT_EQ(controls.Edit6->text(), "2.52");
}

// Refused text leaves 5 Vpp in place, yet Enter still starts Timer8. Escape differs here:
// expectCancelled requires that timer to be idle.
TEST_F(EntriesTest, UnreadableAmplitudeKeepsTheValueButStillSchedulesTheApply) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  click(controls.Image8);
  type(controls.Edit7, "abc");
  EXPECT_EQ(state().amplitudeSetting, 5);
  EXPECT_TRUE(controls.Edit7->isHidden());
  EXPECT_TRUE(window->engine().Timer8().isActive());
}

// The four readout entries: the readout that opens one, its edit box, and the readout's text
// while nothing has changed (Sine at 1 kHz, 5 Vpp, 0 V).
struct ReadoutEntry {
  // Goes into failure messages and also becomes the test name suffix, so it must hold only letters
  // and digits.
  const char* name;
  // Pointers to members let the constants below exist before a window does; a test applies them to
  // its own controls once start() has filled those in.
  ImageWidget* PanelControls::*readout;
  QLineEdit* PanelControls::*edit;
  const char* readoutText;
};

const ReadoutEntry kFrequencyEntry{"Frequency", &PanelControls::Image5, &PanelControls::Edit1,
                                   "1000.00 Hz       "};
const ReadoutEntry kAmplitudeEntry{"Amplitude", &PanelControls::Image8, &PanelControls::Edit7,
                                   "5.00  "};
const ReadoutEntry kOffsetEntry{"Offset", &PanelControls::Image7, &PanelControls::Edit6, "0.00  "};
const ReadoutEntry kRmsEntry{"Rms", &PanelControls::Image2, &PanelControls::Edit8, "1.77"};

// A window with the keyboard focus, Sine on at 1 kHz, and nothing sent since.
class EntryRules : public FrontPanelTest {
 protected:
  void startActive() {
    startConnected();
    // Qt gives a widget keyboard focus only inside the active window, and the focus checks in
    // these tests depend on it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click(controls.GrSpeedButton11);
    bus.writes.clear();
  }

  // Opens the entry and types text without Enter; the offset entry gets the focus by a click.
  QLineEdit* openAndType(const ReadoutEntry& entry, const QString& text) {
    click(controls.*entry.readout);
    QLineEdit* edit = controls.*entry.edit;
    // The click moves focus only when opening the entry has not done so, and it must come before
    // the keys are sent.
    if (!edit->hasFocus()) click(edit);
    edit->clear();
    QTest::keyClicks(edit, text);
    return edit;
  }

  // The entry is closed, its readout shows what it showed, and nothing was stored or is due.
  void expectCancelled(const ReadoutEntry& entry, QLineEdit* edit) {
    EXPECT_TRUE(edit->isHidden()) << entry.name;
    EXPECT_FALSE((controls.*entry.readout)->isHidden()) << entry.name;
    EXPECT_EQ((controls.*entry.readout)->lastText(), entry.readoutText) << entry.name;
    // All three settings are compared with their starting values whichever entry was open, so a
    // test must not change any of them between startActive() and this check.
    EXPECT_EQ(state().frequencySetting, 1000);
    EXPECT_EQ(state().amplitudeSetting, 5);
    EXPECT_EQ(state().offsetCode, 127);
    // An empty bus is not enough on its own, because an amplitude or offset change would reach it
    // only when Timer8 fires.
    EXPECT_FALSE(window->engine().Timer8().isActive()) << entry.name << ": nothing is due";
    EXPECT_TRUE(bus.writes.empty()) << entry.name;
    EXPECT_TRUE(window->statusNotice()->notice().isEmpty()) << entry.name;
  }
};

class EscapeCancels : public EntryRules, public ::testing::WithParamInterface<ReadoutEntry> {};

// "2" is chosen so that a wrongly taken value shows: it is a valid amplitude, offset and RMS value
// (5.66 Vpp), and as a frequency it is out of range and would raise a notice.
TEST_P(EscapeCancels, TheEntryAndRestoresTheReadout) {
  const ReadoutEntry& entry = GetParam();
  startActive();
  QLineEdit* edit = openAndType(entry, "2");
  ASSERT_TRUE(edit->isVisible());
  QTest::keyClick(edit, Qt::Key_Escape);
  expectCancelled(entry, edit);
  // Outlasts the one-second delay of the deferred apply.
  QTest::qWait(1100);
  EXPECT_TRUE(bus.writes.empty()) << "not a second later either";
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeCancels,
                         ::testing::Values(kFrequencyEntry, kAmplitudeEntry, kOffsetEntry,
                                           kRmsEntry),
                         [](const auto& info) { return std::string(info.param.name); });

// A named way to take the focus from an open entry. The function gets the window because the table
// is built outside any fixture.
struct FocusLossCase {
  const char* name;
  std::function<void(TForm1&)> leave;
};

void PrintTo(const FocusLossCase& c, std::ostream* out) {
  *out << c.name;
}

class FocusLeavingAnEntry : public EntryRules,
                            public ::testing::WithParamInterface<FocusLossCase> {};

TEST_P(FocusLeavingAnEntry, CancelsItAsEscapeDoes) {
  startActive();
  // The four entries share one window, so each round must leave the panel as startActive() did for
  // the next one to pass.
  for (const ReadoutEntry& entry : {kFrequencyEntry, kAmplitudeEntry, kOffsetEntry, kRmsEntry}) {
    QLineEdit* edit = openAndType(entry, "2");
    ASSERT_TRUE(edit->hasFocus()) << entry.name;
    GetParam().leave(*window);
    expectCancelled(entry, edit);
    // The AnotherWindow case leaves the panel inactive, and the next entry could not get the focus
    // without this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FocusLeavingAnEntry,
    ::testing::Values(
        FocusLossCase{"Tab",
                      [](TForm1&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        FocusLossCase{"ClickOnTheStatusBar",
                      [](TForm1& w) { QTest::mouseClick(w.statusBar(), Qt::LeftButton); }},
        FocusLossCase{"ClickOnTheOutputGroup",
                      [](TForm1& w) {
                        // A fresh lookup of the controls, as the lambda cannot reach the fixture's
                        // member. The point lies near the top of the group; without one, QTest
                        // clicks the widget's centre.
                        QTest::mouseClick(PanelControls(w).GroupBox3, Qt::LeftButton,
                                          Qt::NoModifier, QPoint(100, 12));
                      }},
        FocusLossCase{"AnotherWindow",
                      [](TForm1&) {
                        // Has no parent: WA_DeleteOnClose makes close() dispose of it. The wait in
                        // between ensures the focus has really left the panel before the entry is
                        // checked.
                        auto* other = new QWidget;
                        other->setAttribute(Qt::WA_DeleteOnClose);
                        other->show();
                        other->activateWindow();
                        EXPECT_TRUE(QTest::qWaitForWindowActive(other));
                        other->close();
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel showed one frequency while the generator ran another: a button pressed beside an open
// entry sends what the readout shows again.
TEST_F(EntryRules, AButtonPressedBesideAnOpenEntryGoesWithTheValueOnShow) {
  startActive();
  // 999 is valid in this range, so an entry taken by mistake would change the setting and the
  // first packet.
  QLineEdit* edit = openAndType(kFrequencyEntry, "999");
  click(controls.GrSpeedButton13);
  EXPECT_TRUE(edit->isHidden());
  EXPECT_EQ(controls.Image5->lastText(), "1000.00 Hz       ");
  EXPECT_EQ(state().frequencySetting, 1000);
  // Stops the test before front() is called on an empty list, which is undefined.
  ASSERT_FALSE(bus.writes.empty());
  EXPECT_EQ(reports().front(), kOneKilohertz);
}

struct NoticeCase {
  const char* name;
  ReadoutEntry entry;
  // Pressed after startActive(), so it replaces the range chosen there.
  QToolButton* PanelControls::*range;  // pressed first, or null for "1kHz"
  const char* typed;
  const char* notice;  // empty: taken as typed, nothing to tell
};

void PrintTo(const NoticeCase& c, std::ostream* out) {
  *out << c.entry.name << " \"" << c.typed << '"';
}

class EntryNotice : public EntryRules, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(EntryNotice, SaysWhyInTheStatusBarAndToScreenReaders) {
  const NoticeCase& c = GetParam();
  startActive();
  if (c.range != nullptr) click(controls.*c.range);
  // The range notices contain an en dash, three bytes in UTF-8, which fromLatin1 would turn into
  // three wrong characters. Both texts of the case are converted the same way.
  QLineEdit* edit = openAndType(c.entry, QString::fromUtf8(c.typed));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(edit->isHidden());
  StatusNotice* notice = window->statusNotice();
  EXPECT_EQ(notice->notice(), QString::fromUtf8(c.notice));
  // The notice must also be the widget's accessible name, which is what a screen reader reads out.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name),
            QString::fromUtf8(c.notice));
  EXPECT_TRUE(dialogs.boxes.empty()) << "no box";
}

// An empty frequency entry gives no notice although it is not taken; the earlier table shows it
// keeping 1000 Hz. The RMS row names the converted value, 5 x 2.828 = 14.14 Vpp, because the
// limits are in Vpp.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNotice,
    ::testing::Values(NoticeCase{"FrequencyAbove", kFrequencyEntry, nullptr, "5000",
                                 "5000 Hz is outside the 1 kHz range (100\u20131000 Hz)"},
                      NoticeCase{"FrequencyBelow", kFrequencyEntry, nullptr, "99.99",
                                 "99.99 Hz is outside the 1 kHz range (100\u20131000 Hz)"},
                      NoticeCase{"FrequencyInKilohertz", kFrequencyEntry,
                                 &PanelControls::GrSpeedButton3, "2000",
                                 "2000 kHz is outside the 1 MHz range (100\u20131000 kHz)"},
                      NoticeCase{"FrequencyNotANumber", kFrequencyEntry, nullptr, "abc",
                                 "\"abc\" is not a number: the frequency stays 1000.00 Hz"},
                      NoticeCase{"FrequencyTaken", kFrequencyEntry, nullptr, "550", ""},
                      NoticeCase{"FrequencyEmpty", kFrequencyEntry, nullptr, "", ""},
                      NoticeCase{"AmplitudeAbove", kAmplitudeEntry, nullptr, "25",
                                 "25 Vpp is outside 0.2\u201310 Vpp: set to 10.00 Vpp"},
                      NoticeCase{"AmplitudeBelow", kAmplitudeEntry, nullptr, "0",
                                 "0 Vpp is outside 0.2\u201310 Vpp: set to 0.20 Vpp"},
                      NoticeCase{"AmplitudeNotANumber", kAmplitudeEntry, nullptr, "abc",
                                 "\"abc\" is not a number: the amplitude stays 5.00 Vpp"},
                      NoticeCase{"AmplitudeTaken", kAmplitudeEntry, nullptr, "7.25", ""},
                      NoticeCase{"RmsAbove", kRmsEntry, nullptr, "5",
                                 "5 V RMS is 14.14 Vpp, outside 0.2\u201310 Vpp: set to 10.00 "
                                 "Vpp"},
                      NoticeCase{"RmsNotANumber", kRmsEntry, nullptr, "1,2,3",
                                 "\"1,2,3\" is not a number: the amplitude stays 5.00 Vpp"},
                      NoticeCase{"OffsetAbove", kOffsetEntry, nullptr, "3",
                                 "3 V is outside -2.5 to +2.5 V: set to 2.50 V"},
                      NoticeCase{"OffsetBelow", kOffsetEntry, nullptr, "-4",
                                 "-4 V is outside -2.5 to +2.5 V: set to -2.50 V"},
                      NoticeCase{"OffsetNotANumber", kOffsetEntry, nullptr, "x1",
                                 "\"x1\" is not a number: the offset stays 0.00 V"},
                      NoticeCase{"OffsetTaken", kOffsetEntry, nullptr, "1.25", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening another entry is enough to clear the notice; nothing is typed or confirmed there.
TEST_F(EntryRules, ANoticeGoesWhenTheNextEntryOpens) {
  startActive();
  QLineEdit* edit = openAndType(kAmplitudeEntry, "25");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_FALSE(window->statusNotice()->notice().isEmpty());
  click(controls.Image5);
  EXPECT_TRUE(window->statusNotice()->notice().isEmpty());
}

// The three texts put into the fields, and the texts that must stand there after Enter.
struct SweepFieldsCase {
  const char* start;
  const char* stop;
  const char* time;
  const char* startAfter;
  const char* stopAfter;
  const char* timeAfter;
};

void PrintTo(const SweepFieldsCase& c, std::ostream* out) {
  *out << c.start << " / " << c.stop << " / " << c.time;
}

class SweepFields : public FrontPanelTest, public ::testing::WithParamInterface<SweepFieldsCase> {};

TEST_P(SweepFields, ReadLimitedAndWrittenBack) {
  const SweepFieldsCase& c = GetParam();
  startConnected();
  click(controls.GrSpeedButton14);
  // Set without key events, so the Enter pressed later in Edit9 must make the panel read these two
  // fields as well.
  controls.Edit3->setText(QString::fromLatin1(c.start));
  controls.Edit4->setText(QString::fromLatin1(c.stop));
  controls.Edit9->clear();
  QTest::keyClicks(controls.Edit9, QString::fromLatin1(c.time));
  QTest::keyClick(controls.Edit9, Qt::Key_Return);
  EXPECT_EQ(controls.Edit3->text(), c.startAfter);
  EXPECT_EQ(controls.Edit4->text(), c.stopAfter);
  EXPECT_EQ(controls.Edit9->text(), c.timeAfter);
  // The state must equal the corrected text, so what is shown and what is used cannot drift apart.
  EXPECT_EQ(state().sweepStartFrequency, QString(c.startAfter).toDouble());
  EXPECT_EQ(state().sweepStopFrequency, QString(c.stopAfter).toDouble());
  EXPECT_EQ(state().sweepTime, QString(c.timeAfter).toDouble());
  EXPECT_TRUE(state().sweepRunning);
}

// Both frequencies are limited to 1..1000000 and the time to 1..100000; text that is not a number
// becomes 1. A stop below the start is kept, as in 1500.5 to 20, and fractions survive.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepFields,
    ::testing::Values(SweepFieldsCase{"abc", "10000", "10", "1", "10000", "10"},
                      SweepFieldsCase{"0.5", "2000000", "0", "1", "1000000", "1"},
                      SweepFieldsCase{"0", "-5", "200000", "1", "1", "100000"},
                      SweepFieldsCase{"1500.5", "20", "2.5", "1500.5", "20", "2.5"}));

}  // namespace

}  // namespace fgx01
