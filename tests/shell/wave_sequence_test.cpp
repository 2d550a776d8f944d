/*
 * Drives the wave sequence window TForm900 the way a user would, by typing rows, clicking buttons
 * and letting timers run, and checks the effect on the front panel and on the reports written to
 * the recording bus. A row holds function, frequency, offset, voltage and time, split by tabs. Run
 * starts Timer1, whose tick reads the next row, sets the panel controls and arms the timer for
 * that row's time. Most tests call openSequence() first, then setRows() if the default text won't
 * do, then runFirstStep(), and step on with nextTick() instead of waiting. The last tests cover
 * saving, opening and the window title, with dialog answers taken from the fixture.
 */
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>

#include "front_panel_fixture.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// Function 1, 1000 Hz, 0 V offset, 10 Vpp, 10 s. The ten seconds matter to the tests that step by
// hand: Timer1 won't fire by itself while they look at the state.
const QString kRowSine = QStringLiteral("1\t1000\t0\t10\t10");
const QString kRowSquare = QStringLiteral("2\t200\t2.5\t5\t10");
const QString kRowTriangle = QStringLiteral("3\t100\t-2.5\t5\t10");

// Byte 7 of a level packet, report byte 8: 1 while the output is on.
constexpr std::size_t kOutputEnabledByte = 8;
// Follows the output byte in a level report: 1 while sine is selected, 2 for square, 3 for
// triangle, and 0 before a waveform was chosen.
constexpr std::size_t kWaveformByte = 9;
constexpr std::size_t kCommandByte = 2;

class WaveSequenceTest : public FrontPanelTest {
 protected:
  // The ASSERT macros need a function that returns void, and a failure leaves just this helper,
  // not the test that called it.
  void openSequence() {
    startConnected();
    sequence = new TForm900(*window, window.get());
    sequence->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
  }

  void setRows(const QString& text) { sequence->Memo1->setPlainText(text); }

  // Presses "Run" and waits for the first tick, which reads line 1.
  void runFirstStep() {
    // The wait ends on a read line or on a stop, because a run refused at its first line leaves
    // SequenceLineIndex at 0 and would otherwise use up the full 2000 ms.
    click(sequence->Button1);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return sequence->SequenceLineIndex > 0 || stopped(); }, 2000));
  }

  // The next tick at once, as if the step's time had passed.
  void nextTick() { sequence->Timer1Timer(); }

  // Run is disabled for the length of a run, also while a step waits for "Next Step", so its
  // enabled state tells whether the run is over.
  bool stopped() const { return sequence->Button1->isEnabled(); }

  void waitUntilStopped(int timeoutMs = 3000) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return stopped(); }, timeoutMs));
  }

  // The reports written since the last clear, then cleared.
  std::vector<Bytes> takeReports() {
    // The copy must be taken before the clear, since reports() reads what the bus has recorded.
    std::vector<Bytes> all = reports();
    bus.writes.clear();
    return all;
  }

  std::vector<QString> fieldLabels() const {
    return {sequence->Label1->text(), sequence->Label2->text(), sequence->Label3->text(),
            sequence->Label4->text(), sequence->Label5->text()};
  }

  bool noWaveformButtonDown() const {
    return !controls.GrSpeedButton11->isChecked() && !controls.GrSpeedButton12->isChecked() &&
           !controls.GrSpeedButton13->isChecked() && !controls.GrSpeedButton14->isChecked();
  }

  // Needed before looking at the output or waveform byte, because a frequency report carries other
  // data and has to be skipped.
  static bool isLevelReport(const Bytes& report) { return report[kCommandByte] == 5; }

  // Keeps the warnings apart from the "error" boxes that a failed file access raises in the same
  // list.
  std::vector<RecordingDialogs::Box> warnings() const {
    std::vector<RecordingDialogs::Box> found;
    for (const auto& box : dialogs.boxes) {
      if (box.kind == "warning") found.push_back(box);
    }
    return found;
  }

  // Stays null until openSequence() or the test itself creates the window, so the helpers that use
  // it must come after that.
  TForm900* sequence = nullptr;
};

TEST_F(WaveSequenceTest, WindowControlsAndStartState) {
  openSequence();
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence");
  // 414 x 268, unless the desktop's font makes a caption reach further.
  EXPECT_EQ(sequence->geometry(),
            QRect(QPoint(272, 101), QSize(414, 268).expandedTo(sequence->minimumSizeHint())));
  EXPECT_TRUE(sequence->isWindow());
  EXPECT_FALSE(sequence->isModal());

  QPlainTextEdit* memo = sequence->Memo1;
  EXPECT_EQ(memo->size(), QSize(305, 105));
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(memo->tabChangesFocus());
  // Two line ends between the rows and four after the last make six, and a text document has one
  // block more than it has line ends, hence seven.
  EXPECT_EQ(memo->toPlainText(), kRowSine + "\n" + kRowSquare + "\n" + kRowTriangle + "\n\n\n\n");
  EXPECT_EQ(memo->document()->blockCount(), 7) << "three rows, then four empty lines";

  // The captions as shown, without the marker of their access keys.
  const auto shown = [](QString text) { return text.remove(u'&'); };
  EXPECT_EQ(shown(sequence->Button2->text()), "Open...");
  EXPECT_EQ(shown(sequence->Button1->text()), "Run");
  EXPECT_EQ(shown(sequence->Button3->text()), "Exit");
  EXPECT_EQ(shown(sequence->Button4->text()), "Next Step");
  // "Next Step" is shown only when a step of time 0 waits for it.
  EXPECT_TRUE(sequence->Button4->isHidden());
  EXPECT_EQ(shown(sequence->CheckBox1->text()), "Repeat ");
  EXPECT_FALSE(sequence->CheckBox1->isChecked());
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"0", "0", "0", "0", "0"}));

  QStringList captions;
  for (const QLabel* label : sequence->findChildren<QLabel*>()) captions << label->text();
  for (const char* expected :
       {"Function", "Freq.", "Offset", "Voltage", "Time", "Running:", "Hz", "V", "Vpp", "Sec",
        "Function: 1 - Sine, 2 - Square, 3 - Triangle",
        "Note: Use Tab as a separator in the data file (do not use spaces)."}) {
    EXPECT_TRUE(captions.contains(expected)) << expected;
  }

  const QList<QAction*> menus = sequence->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(shown(menus[0]->text()), "File");
  ASSERT_NE(menus[0]->menu(), nullptr);
  const QList<QAction*> fileItems = menus[0]->menu()->actions();
  ASSERT_EQ(fileItems.size(), 3);
  EXPECT_EQ(shown(fileItems[0]->text()), "Save As...");
  EXPECT_TRUE(fileItems[1]->isSeparator());
  EXPECT_EQ(shown(fileItems[2]->text()), "Exit");
  EXPECT_EQ(shown(menus[1]->text()), "Help");

  // An idle window counts as stopped, so StopRequested starts out true.
  EXPECT_TRUE(sequence->StopRequested);
  EXPECT_FALSE(sequence->RepeatEnabled);
  EXPECT_EQ(sequence->SequenceFileName, "noname.txt");
  EXPECT_FALSE(sequence->Timer1.isActive());
  // 50 ms is the idle interval: the delay from Run to the first line, and again from a stop
  // request to the stop. A step replaces it with its own time.
  EXPECT_EQ(sequence->Timer1.interval(), 50);
  EXPECT_FALSE(sequence->FastTimer1.isActive());
  EXPECT_EQ(sequence->FastTimer1.interval(), 1000);
  EXPECT_EQ(sequence->FastTimer1.timerType(), Qt::PreciseTimer);
  EXPECT_TRUE(sequence->Timer3.isActive());
  EXPECT_EQ(sequence->Timer3.interval(), 500);
  // Opening the window must not touch the device; the first report belongs to Run.
  EXPECT_TRUE(bus.writes.empty());
}

TEST_F(WaveSequenceTest, TheFocusTimerRunsOnlyWhileTheWindowIsShown) {
  startConnected();
  sequence = new TForm900(*window, window.get());
  // The timer follows show and hide, not construction, so a hidden window doesn't keep pulling the
  // focus to its button.
  EXPECT_FALSE(sequence->Timer3.isActive()) << "created hidden";
  sequence->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
  EXPECT_TRUE(sequence->Timer3.isActive());
  sequence->hide();
  EXPECT_FALSE(sequence->Timer3.isActive());
  sequence->show();
  EXPECT_TRUE(sequence->Timer3.isActive());
}

TEST_F(WaveSequenceTest, TheWindowCannotBeMadeSoSmallThatItCutsItsControls) {
  openSequence();
  sequence->resize(120, 90);
  // Lets pending layout and resize events take effect before the geometry is read.
  QCoreApplication::processEvents();
  const QWidget* client = sequence->centralWidget();
  for (const QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A hidden control such as "Next Step" may hold a geometry that the layout doesn't keep inside
    // the window.
    if (control->isHidden()) continue;
    EXPECT_TRUE(client->rect().contains(control->geometry()))
        << control->metaObject()->className() << " at " << control->geometry().x() << ","
        << control->geometry().y() << " is cut";
  }
  EXPECT_GT(sequence->width(), 120);
  EXPECT_GT(sequence->height(), 90);
}

TEST_F(WaveSequenceTest, TabKeyInsertsATabInTheText) {
  openSequence();
  // Clears the default rows, so that the typed characters are the whole text.
  setRows(QString());
  sequence->Memo1->setFocus();
  QTest::keyClicks(sequence->Memo1, "1");
  QTest::keyClick(sequence->Memo1, Qt::Key_Tab);
  QTest::keyClicks(sequence->Memo1, "1000");
  EXPECT_EQ(sequence->Memo1->toPlainText(), "1\t1000");
}

TEST_F(WaveSequenceTest, DefaultRowsPlayInOrderThroughTheFrontPanel) {
  openSequence();
  runFirstStep();
  EXPECT_FALSE(sequence->Button1->isEnabled());
  EXPECT_FALSE(sequence->Button2->isEnabled());
  // The labels repeat the row in its own order: function, frequency, offset, voltage, time.
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"1", "1000", "0", "10", "10"}));
  // Output off first: 5 V with no waveform yet is nearest(127.5) = 128. Then the "10k" range
  // (1000..10000 Hz) with the output still off, then Sine: 1000 Hz is
  // 16 x nearest(1000 x 2^28 / 12e6) = 357920 = 0x057620; 10 Vpp sine x 0.95 x 25.5 = 242.25.
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{
                               levelReport(127, 128, 0, 0, 0), levelReport(127, 128, 0, 0, 0),
                               frequencyReport(0x20, 0x76, 0x05), levelReport(127, 242, 0, 1, 1)}));
  EXPECT_TRUE(controls.GrSpeedButton5->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked());
  // The range code goes with the range button: GrSpeedButton5 is code 6 and GrSpeedButton6 is code
  // 5. In both, frequencySetting is in hertz.
  EXPECT_EQ(state().rangeCode, 6);
  EXPECT_EQ(state().frequencySetting, 1000);
  EXPECT_EQ(state().amplitudeSetting, 10);
  // Code 127 is 0 V. The scale runs from 0 at -2.5 V to 254 at +2.5 V, and the 0.95 scaling is
  // applied only to the byte sent, not to this code.
  EXPECT_EQ(state().offsetCode, 127);
  EXPECT_FALSE(state().outputOff);
  EXPECT_EQ(sequence->stepDurationMs(), 10000);
  // The interval is checked only as an upper bound, while stepDurationMs() has to give the row's
  // full 10 s.
  EXPECT_LE(sequence->Timer1.interval(), 10000);
  EXPECT_TRUE(sequence->Timer1.isActive());
  EXPECT_TRUE(sequence->FastTimer1.isActive());
  EXPECT_EQ(sequence->StepCountdown, 10);

  // The second row is reached with the output on, so its first two reports still carry the old
  // levels and waveform 1, but with the output byte at 0.
  nextTick();
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"2", "200", "2.5", "5", "10"}));
  // 200 Hz: 16 x nearest(4473.92) = 71584 = 0x0117A0. +2.5 V is code 254, sent as
  // nearest(0.95 x 127 + 127) = 248; 5 Vpp square is nearest(121.125) = 121.
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{
                               levelReport(127, 242, 0, 0, 1), levelReport(127, 242, 0, 0, 1),
                               frequencyReport(0xA0, 0x17, 0x01), levelReport(248, 121, 0, 1, 2)}));
  EXPECT_TRUE(controls.GrSpeedButton6->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked());
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  EXPECT_EQ(state().frequencySetting, 200);

  nextTick();
  // 100 Hz: 16 x nearest(2236.96) = 35792 = 0x8BD0. -2.5 V is code 0, sent as
  // nearest(128 - 0.95 x 128) = 6.
  EXPECT_EQ(takeReports(),
            (std::vector<Bytes>{levelReport(248, 121, 0, 0, 2), levelReport(248, 121, 0, 0, 2),
                                frequencyReport(0xD0, 0x8B, 0x00), levelReport(6, 121, 0, 1, 3)}));
  EXPECT_TRUE(controls.GrSpeedButton13->isChecked());
  EXPECT_EQ(state().offsetCode, 0);

  nextTick();
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{levelReport(6, 121, 0, 0, 3)}));
  EXPECT_TRUE(noWaveformButtonDown());
  EXPECT_TRUE(state().outputOff);
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"0", "0", "0", "0", "0"}));
  EXPECT_TRUE(sequence->Button1->isEnabled());
  EXPECT_TRUE(sequence->Button2->isEnabled());
  EXPECT_FALSE(sequence->Timer1.isActive());
  EXPECT_FALSE(sequence->FastTimer1.isActive());
  EXPECT_EQ(sequence->Timer1.interval(), 50);
  // The empty line isn't counted: the index stays at the three rows that were played.
  EXPECT_EQ(sequence->SequenceLineIndex, 3);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(WaveSequenceTest, ShortStepsFollowEachOtherAfterTheirTime) {
  openSequence();
  // The time of the second row has a decimal comma, which must read the same as a point. The line
  // end after the third row gives the empty line that ends the run.
  setRows("1\t1000\t0\t10\t0.2\n2\t200\t2.5\t5\t0,2\n3\t100\t-2.5\t5\t0.2\n");
  QElapsedTimer clock;
  clock.start();
  click(sequence->Button1);
  waitUntilStopped();
  // 50 ms before the first step, then three steps of 200 ms.
  EXPECT_GE(clock.elapsed(), 640);
  std::vector<int> played;
  for (const Bytes& report : reports()) {
    if (isLevelReport(report) && report[kOutputEnabledByte] == 1) {
      played.push_back(report[kWaveformByte]);
    }
  }
  // Equality also proves that a step switches the output on with exactly one level report; the
  // reports before it have the output byte at 0.
  EXPECT_EQ(played, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(reports().back(), levelReport(6, 121, 0, 0, 3));
}

TEST_F(WaveSequenceTest, TimeWithACommaLastsFifteenHundredMs) {
  openSequence();
  setRows("1\t1000\t0\t10\t1,5\n");
  QElapsedTimer clock;
  runFirstStep();
  // The clock starts after the first step was seen, so part of the 1500 ms may already be gone.
  // That is why the lower bound below is 1400.
  clock.start();
  EXPECT_EQ(sequence->Label5->text(), "1.5");
  EXPECT_EQ(sequence->stepDurationMs(), 1500);
  EXPECT_LE(sequence->Timer1.interval(), 1500);
  // The countdown is in whole seconds: 1.5 becomes 2 here, while the next test has 2.5 become 2 as
  // well, so a half goes to the even neighbour.
  EXPECT_EQ(sequence->StepCountdown, 2);
  waitUntilStopped(3000);
  EXPECT_GE(clock.elapsed(), 1400);
  EXPECT_LT(clock.elapsed(), 2500);
}

TEST_F(WaveSequenceTest, CountdownLabelCountsDownOnceASecond) {
  openSequence();
  setRows("1\t1000\t0\t10\t2,5\n");
  runFirstStep();
  QElapsedTimer clock;
  clock.start();
  // The label shows the exact time until the first second has passed. Then it shows the countdown,
  // 2 less 1, so it goes from "2.5" to "1" and "0" and never shows "2".
  EXPECT_EQ(sequence->Label5->text(), "2.5");
  EXPECT_EQ(sequence->StepCountdown, 2);
  ASSERT_TRUE(QTest::qWaitFor([this] { return sequence->Label5->text() == "1"; }, 1500));
  EXPECT_GE(clock.elapsed(), 900);
  ASSERT_TRUE(QTest::qWaitFor([this] { return sequence->Label5->text() == "0"; }, 1500));
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_EQ(sequence->StepCountdown, 0);
  // The countdown reaches 0 after two seconds, half a second before the step ends; Timer1 ends the
  // step, not the countdown.
  EXPECT_FALSE(stopped()) << "the step lasts 2500 ms";
  waitUntilStopped();
}

// A fractional function code is accepted, and 2.5 lands on 2, not 3.
TEST_F(WaveSequenceTest, FunctionTwoAndAHalfPlaysSquare) {
  openSequence();
  setRows("2.5\t1000\t0\t5\t10\n");
  runFirstStep();
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked());
  EXPECT_EQ(state().waveformKind, WaveformKind::Square);
  EXPECT_EQ(reports().back(), levelReport(127, 121, 0, 1, 2));
}

TEST_F(WaveSequenceTest, OtherFunctionCodesPlaySineWithoutSwitchingTheOutputOffFirst) {
  openSequence();
  // Triangle rows alternate with the odd codes, so that each odd code has to change the waveform
  // to sine. 500 and 700 Hz lie in the same range, which keeps a range change out of the picture.
  setRows(
      "3\t500\t0\t5\t10\n0\t700\t0\t5\t10\n"
      "3\t500\t0\t5\t10\n4\t700\t0\t5\t10\n"
      "3\t500\t0\t5\t10\n7\t700\t0\t5\t10\n");
  runFirstStep();
  for (const char* function : {"0", "4", "7"}) {
    ASSERT_TRUE(controls.GrSpeedButton13->isChecked()) << function;
    bus.writes.clear();
    nextTick();
    EXPECT_EQ(sequence->Label1->text(), function);
    EXPECT_EQ(state().waveformKind, WaveformKind::Sine) << function;
    EXPECT_TRUE(controls.GrSpeedButton11->isChecked()) << function;
    EXPECT_FALSE(controls.GrSpeedButton13->isChecked()) << function;
    EXPECT_EQ(state().frequencySetting, 700) << function;
    ASSERT_FALSE(reports().empty()) << function;
    // With codes 1 to 3 the old levels are first sent with the output byte at 0; for these codes
    // no level report may have it at 0.
    for (const Bytes& report : reports()) {
      if (isLevelReport(report)) {
        EXPECT_EQ(report[kOutputEnabledByte], 1) << function;
      }
    }
    // Moves on to the next triangle row, which the ASSERT at the top of the loop relies on. After
    // code 7 it reads the empty last line and ends the run.
    nextTick();
  }
}

TEST_F(WaveSequenceTest, FrequencyBelowOneHertzKeepsTheRangeAndBecomesOneHertz) {
  openSequence();
  // 5 Hz first selects the lowest range used here, GrSpeedButton8 with code 3, so the second row
  // can show that 0.7 Hz leaves it alone.
  setRows("1\t5\t0\t5\t10\n1\t0,7\t0\t5\t10\n");
  runFirstStep();
  ASSERT_TRUE(controls.GrSpeedButton8->isChecked());
  bus.writes.clear();
  nextTick();
  EXPECT_TRUE(controls.GrSpeedButton8->isChecked());
  EXPECT_EQ(state().rangeCode, 3);
  EXPECT_EQ(state().frequencySetting, 1);
  // No range action: output off, then Sine. 1 Hz is 16 x nearest(22.37) = 352 = 0x0160.
  EXPECT_EQ(takeReports(),
            (std::vector<Bytes>{levelReport(127, 121, 0, 0, 1), frequencyReport(0x60, 0x01, 0x00),
                                levelReport(127, 121, 0, 1, 1)}));
}

TEST_F(WaveSequenceTest, FrequencyBelowOneHertzInTheKilohertzRangeEndsAtItsMinimum) {
  openSequence();
  // As the first row, 0.7 Hz selects no range, so the range the panel started with stays. Its
  // lowest value is 100 Hz, and the frequency is raised to that.
  setRows("1\t0.7\t0\t5\t10\n");
  runFirstStep();
  EXPECT_TRUE(controls.GrSpeedButton6->isChecked());
  EXPECT_EQ(state().rangeCode, 5);
  // The frequency report comes just before the level report that switches the output on, so it is
  // the last but one.
  EXPECT_EQ(state().frequencySetting, 100);
  // 100 Hz: 16 x nearest(2236.96) = 35792 = 0x8BD0.
  EXPECT_EQ(reports()[reports().size() - 2], frequencyReport(0xD0, 0x8B, 0x00));
}

TEST_F(WaveSequenceTest, AFrequencyBeyondTheDoubleRangePlaysOneMegahertz) {
  openSequence();
  // 1e4000 is above the largest double, about 1.8e308, and must be treated as a very high
  // frequency, not as a bad number.
  setRows("1\t1e4000\t0\t5\t10\n");
  runFirstStep();
  EXPECT_TRUE(controls.GrSpeedButton3->isChecked());
  EXPECT_EQ(state().rangeCode, 8);
  // In range codes 7 and 8 the setting is in kilohertz, so 1000 means 1 MHz here, while the same
  // 1000 in range code 6 means 1000 Hz.
  EXPECT_EQ(state().frequencySetting, 1000);
  // 1 MHz: 16 x nearest(1e6 x 2^28 / 12e6) = 357913936 = 0x15555550.
  const auto all = reports();
  ASSERT_GE(all.size(), 2u);
  // Above 0xFFFFFF the frequency value needs its fourth byte; the bytes go low first, so 0x15
  // comes last.
  EXPECT_EQ(all[all.size() - 2], frequencyReport(0x50, 0x55, 0x55, 0x15));
}

TEST_F(WaveSequenceTest, VoltageAndOffsetAreClamped) {
  openSequence();
  // Each row leaves the limits on two fields: -4 V and 20 Vpp are held at -2.5 V and 10 Vpp, then
  // 4 V and 0.05 Vpp at +2.5 V and 0.1 Vpp. No warning is part of this.
  setRows("1\t1000\t-4\t20\t10\n1\t1000\t4\t0,05\t10\n");
  runFirstStep();
  EXPECT_EQ(state().amplitudeSetting, 10);
  EXPECT_EQ(state().offsetCode, 0);
  EXPECT_EQ(reports().back(), levelReport(6, 242, 0, 1, 1));
  nextTick();
  EXPECT_EQ(state().amplitudeSetting, 0.1);
  EXPECT_EQ(state().offsetCode, 254);
  // 0.1 Vpp: nearest(0.95 x 2.55) = 2, less nearest(3 - 0.1) = 3, held at 0.
  EXPECT_EQ(reports().back(), levelReport(248, 0, 0, 1, 1));
}

TEST_F(WaveSequenceTest, UpToFiveBlanksInAFieldPassAndASixthFails) {
  openSequence();
  setRows("  1\t 1 000 \t0\t1 0\t10\n1\t1000\t0\t10      \t10\n");
  runFirstStep();
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"1", "1000", "0", "10", "10"}));
  EXPECT_EQ(state().frequencySetting, 1000);
  EXPECT_EQ(reports().back(), levelReport(127, 242, 0, 1, 1));
  nextTick();
  const auto shown = warnings();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Warning");
  EXPECT_EQ(shown[0].text, "Error on line 2 of the input data.");
  EXPECT_TRUE(stopped());
}

TEST_F(WaveSequenceTest, AShortFirstLineStopsAtOnceEvenWithRepeat) {
  openSequence();
  setRows("1\t1\t1\t1\n1\t1000\t0\t10\t10\n");
  sequence->CheckBox1->setChecked(true);
  runFirstStep();
  EXPECT_TRUE(stopped());
  EXPECT_EQ(sequence->SequenceLineIndex, 0);
  EXPECT_TRUE(warnings().empty());
  // This single report is the Stop's. Nothing was played, so the waveform byte is still 0 and the
  // levels are those of the panel's start.
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{levelReport(127, 128, 0, 0, 0)}));
}

TEST_F(WaveSequenceTest, LineErrorsWarnWithTheirLineNumberAndStop) {
  struct Case {
    QString badLine;
    QString text;
  };
  // Three ways to fail: blanks in place of tabs, the letter O in place of zeros, and a square wave
  // above its limit. The last text has a carriage return between its two sentences.
  const Case cases[] = {
      {"2 200 2.5 5 10",
       "Missing data or missing separator (Tab) on the line 2 of the input data."},
      {"2\t2OO\t2.5\t5\t10", "Error on line 2 of the input data."},
      {"2\t150000\t0\t5\t10",
       "Error on line 2 of the input data.\rSquare wave maximum frequency is 100kHz."},
  };
  openSequence();
  for (const Case& c : cases) {
    // Repeat must not restart the list after an error, so the outcome has to be the same with and
    // without it.
    for (const bool repeat : {false, true}) {
      setRows(kRowSine + "\n" + c.badLine + "\n" + kRowTriangle + "\n");
      sequence->CheckBox1->setChecked(repeat);
      dialogs.boxes.clear();
      runFirstStep();
      // Drops the reports of the good first row, so that only those of the bad line's tick are
      // left to compare.
      bus.writes.clear();
      nextTick();
      const auto shown = warnings();
      ASSERT_EQ(shown.size(), 1u) << c.badLine.toStdString();
      EXPECT_EQ(shown[0].title, "Warning");
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_TRUE(stopped());
      EXPECT_TRUE(noWaveformButtonDown());
      EXPECT_FALSE(sequence->Timer1.isActive());
      // The fields of the bad line must not stay in the labels either.
      EXPECT_EQ(fieldLabels(), (std::vector<QString>{"0", "0", "0", "0", "0"}));
      // Nothing of the bad line is played: the Stop's level packet is the only one.
      EXPECT_EQ(takeReports(), (std::vector<Bytes>{levelReport(127, 242, 0, 0, 1)}));
    }
  }
}

TEST_F(WaveSequenceTest, SquareAtExactlyOneHundredKilohertzPlays) {
  openSequence();
  // The limit itself is allowed; the error cases above use 150000 Hz.
  setRows("2\t100000\t0\t5\t10\n");
  runFirstStep();
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(state().waveformKind, WaveformKind::Square);
  // Sqr leaves the 1M range for 100k at its top.
  EXPECT_TRUE(controls.GrSpeedButton4->isChecked());
  EXPECT_EQ(state().rangeCode, 7);
  // In kilohertz, as in the range above it: 100 is the top of this range.
  EXPECT_EQ(state().frequencySetting, 100);
  // 100 kHz: 16 x nearest(2236962.13) = 35791392 = 0x02222220.
  const auto all = reports();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], frequencyReport(0x20, 0x22, 0x22, 0x02));
  EXPECT_EQ(all.back(), levelReport(127, 121, 0, 1, 2));
}

TEST_F(WaveSequenceTest, ADigitFourLetsACommentFollowTheTime) {
  openSequence();
  // The two rows differ only in their first digit, so that digit decides whether the sixth field
  // is passed over or makes the line an error.
  setRows("4\t1000\t0\t10\t10\tcomment\n1\t1000\t0\t10\t10\tcomment\n");
  runFirstStep();
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  EXPECT_EQ(sequence->Label5->text(), "10");
  nextTick();
  const auto shown = warnings();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error on line 2 of the input data.");
}

TEST_F(WaveSequenceTest, RepeatPlaysTheFirstRowRightAfterTheLast) {
  openSequence();
  setRows(kRowSine + "\n" + kRowTriangle + "\n\n");
  // A real click, so that the check box's own handler has to pass the state on to RepeatEnabled.
  click(sequence->CheckBox1);
  EXPECT_TRUE(sequence->RepeatEnabled);
  runFirstStep();
  nextTick();
  ASSERT_EQ(state().waveformKind, WaveformKind::Triangle);
  bus.writes.clear();
  // The index is 2 before this tick. The end of the list sets it back and the first row is played
  // at once, which leaves it at 1.
  nextTick();
  // The empty third line sends the list back to line 1 within the same tick.
  EXPECT_EQ(sequence->SequenceLineIndex, 1);
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"1", "1000", "0", "10", "10"}));
  EXPECT_FALSE(stopped());
  EXPECT_TRUE(sequence->Timer1.isActive());
  // Output off before the row, as for any row, and no Stop in between.
  const auto sent = takeReports();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), levelReport(127, 242, 0, 1, 1));

  // Repeat can be switched off during a run: the first tick below plays the triangle row, the
  // second meets the empty line and stops.
  click(sequence->CheckBox1);
  EXPECT_FALSE(sequence->RepeatEnabled);
  nextTick();
  nextTick();
  EXPECT_TRUE(stopped());
}

TEST_F(WaveSequenceTest, RepeatWithRealTimersLeavesNoPause) {
  openSequence();
  setRows("1\t1000\t0\t10\t0.2\n3\t100\t-2.5\t5\t0.2\n");
  sequence->CheckBox1->setChecked(true);
  click(sequence->Button1);
  // Line 1, line 2, line 1 again: about 50 + 200 + 200 ms.
  ASSERT_TRUE(QTest::qWaitFor(
      [this] {
        int sines = 0;
        for (const Bytes& report : reports()) {
          if (isLevelReport(report) && report[kOutputEnabledByte] == 1 &&
              report[kWaveformByte] == 1) {
            ++sines;
          }
        }
        return sines == 2;
      },
      2000));
  EXPECT_FALSE(stopped());
  // With Repeat on the list would never end by itself, so the run is stopped before the test is
  // left.
  click(sequence->Button3);
  waitUntilStopped();
}

TEST_F(WaveSequenceTest, TimeZeroWaitsForNextStep) {
  openSequence();
  setRows("1\t1000\t0\t10\t0\n2\t200\t2.5\t5\t0.2\n");
  runFirstStep();
  EXPECT_TRUE(sequence->Button4->isVisible());
  // Asks the window for its focus widget and not the button for hasFocus(), which would also
  // depend on the window being the active one.
  EXPECT_EQ(sequence->focusWidget(), sequence->Button4);
  EXPECT_FALSE(sequence->Timer1.isActive());
  EXPECT_FALSE(sequence->FastTimer1.isActive());
  EXPECT_EQ(sequence->Timer1.interval(), 50);
  EXPECT_EQ(sequence->StepCountdown, 0);
  QTest::qWait(300);
  EXPECT_EQ(sequence->SequenceLineIndex, 1);
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  EXPECT_FALSE(stopped());

  // Timer3 brings the focus back to "Next Step".
  sequence->Memo1->setFocus();
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return sequence->focusWidget() == sequence->Button4; }, 1000));

  click(sequence->Button4);
  EXPECT_TRUE(sequence->Timer1.isActive());
  ASSERT_TRUE(QTest::qWaitFor([this] { return sequence->SequenceLineIndex == 2; }, 1000));
  EXPECT_EQ(state().waveformKind, WaveformKind::Square);
  EXPECT_TRUE(sequence->Button4->isHidden());
  waitUntilStopped();
}

TEST_F(WaveSequenceTest, NextStepIsIgnoredWhileAStepIsApplied) {
  openSequence();
  setRows("1\t1000\t0\t10\t0\n3\t100\t0\t5\t10\n2\t200\t0\t5\t10\n");
  runFirstStep();
  ASSERT_TRUE(sequence->Button4->isVisible());
  // A press that the engine lets through while line 2 is applied, followed by more than the
  // 50 ms that Timer1 would wait before reading line 3.
  QTimer::singleShot(0, sequence, [this] {
    sequence->Button4Click();
    QTest::qSleep(80);
  });
  nextTick();
  EXPECT_EQ(sequence->SequenceLineIndex, 2);
  EXPECT_EQ(state().waveformKind, WaveformKind::Triangle);
  EXPECT_EQ(sequence->stepDurationMs(), 10000);
  EXPECT_LE(sequence->Timer1.interval(), 10000);
}

TEST_F(WaveSequenceTest, NextStepDoesNothingOnceStopped) {
  openSequence();
  setRows("1\t1000\t0\t10\t0\n");
  runFirstStep();
  ASSERT_TRUE(sequence->Button4->isVisible());
  click(sequence->Button3);
  EXPECT_TRUE(sequence->Button4->isHidden());
  waitUntilStopped();
  // The button is hidden by now, so its handler is called directly to show that it checks for a
  // stopped run itself.
  sequence->Button4Click();
  EXPECT_FALSE(sequence->Timer1.isActive());
  // Tested apart from isActive() because the two can differ: a step of 0 ms counts as running
  // while the QTimer is idle.
  EXPECT_FALSE(sequence->timer1Running());
}

TEST_F(WaveSequenceTest, ExitStopsAtTheNextTickAndSwitchesTheOutputOff) {
  openSequence();
  runFirstStep();
  bus.writes.clear();
  QElapsedTimer clock;
  clock.start();
  // Exit only asks for the stop and shortens Timer1 from the step's 10 s to 50 ms. The tick does
  // the stopping.
  click(sequence->Button3);
  EXPECT_TRUE(sequence->StopRequested);
  EXPECT_TRUE(sequence->Timer1.isActive());
  EXPECT_EQ(sequence->Timer1.interval(), 50);
  EXPECT_TRUE(bus.writes.empty()) << "nothing happens before the tick";
  waitUntilStopped(1000);
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{levelReport(127, 242, 0, 0, 1)}));
  EXPECT_TRUE(noWaveformButtonDown());
  EXPECT_FALSE(sequence->FastTimer1.isActive());
  EXPECT_EQ(fieldLabels(), (std::vector<QString>{"0", "0", "0", "0", "0"}));
}

TEST_F(WaveSequenceTest, AStepOfZeroMillisecondsHoldsUntilExit) {
  openSequence();
  // 0.0004 s is 0.4 ms and rounds to 0 ms. The time itself isn't 0, so this isn't a wait for "Next
  // Step": the button stays hidden and the step lasts until Exit.
  setRows("1\t1000\t0\t10\t0,0004\n3\t100\t0\t5\t10\n");
  runFirstStep();
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  EXPECT_FALSE(sequence->Timer1.isActive());
  EXPECT_TRUE(sequence->timer1Running());
  EXPECT_TRUE(sequence->Button4->isHidden());
  QTest::qWait(300);
  EXPECT_EQ(sequence->SequenceLineIndex, 1);
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  click(sequence->Button3);
  waitUntilStopped(1000);
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine) << "line 2 never played";
}

TEST_F(WaveSequenceTest, ClosingWhileRunningStopsFirst) {
  openSequence();
  runFirstStep();
  bus.writes.clear();
  // Unlike Exit, closing stops within the call: the output is already off when close() returns,
  // with no tick to wait for.
  sequence->close();
  EXPECT_FALSE(sequence->isVisible());
  EXPECT_TRUE(stopped());
  EXPECT_FALSE(sequence->Timer1.isActive());
  EXPECT_EQ(takeReports(), (std::vector<Bytes>{levelReport(127, 242, 0, 0, 1)}));
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence");
}

TEST_F(WaveSequenceTest, ClosingWhileAStepIsAppliedStopsAfterIt) {
  openSequence();
  runFirstStep();
  // Closes the window from inside nextTick(), while the second row is being applied. A stop in the
  // middle would leave the row half set, so it is put off to a tick 50 ms later.
  QTimer::singleShot(0, sequence, [this] { sequence->close(); });
  nextTick();
  EXPECT_FALSE(sequence->isVisible());
  EXPECT_EQ(state().waveformKind, WaveformKind::Square) << "the step itself is completed";
  EXPECT_TRUE(sequence->StopRequested);
  EXPECT_EQ(sequence->Timer1.interval(), 50);
  waitUntilStopped(1000);
  EXPECT_TRUE(noWaveformButtonDown());
}

TEST_F(WaveSequenceTest, ClosingWhileWaitingKeepsTheStepAndNextStepContinuesIt) {
  openSequence();
  setRows("1\t1000\t0\t10\t0\n2\t200\t2.5\t5\t0.2\n");
  runFirstStep();
  bus.writes.clear();
  sequence->close();
  EXPECT_FALSE(sequence->isVisible());
  QTest::qWait(200);
  // A step that waits for "Next Step" isn't stopped by closing: no report is sent, the sine stays
  // selected, and the run can go on when the window is shown again.
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_FALSE(stopped());
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked());

  sequence->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
  EXPECT_EQ(sequence->Memo1->document()->blockCount(), 3) << "the text is kept";
  click(sequence->Button4);
  ASSERT_TRUE(QTest::qWaitFor([this] { return sequence->SequenceLineIndex == 2; }, 1000));
  EXPECT_EQ(state().waveformKind, WaveformKind::Square);
  waitUntilStopped();
}

TEST_F(WaveSequenceTest, FileExitClosesTheWindow) {
  openSequence();
  // This is the menu's Exit, which closes the window; the button with the same caption is what the
  // tests above use to end a run.
  sequence->Exit1->trigger();
  EXPECT_FALSE(sequence->isVisible());
}

TEST_F(WaveSequenceTest, HelpMenuAsksForTheHelpTopic) {
  openSequence();
  // The window only emits the signal; nothing here expects it to show any help itself.
  QSignalSpy spy(sequence, &TForm900::helpRequested);
  sequence->Help1->trigger();
  EXPECT_EQ(spy.count(), 1);
}

// Records where the save dialog starts, and answers like the fixture's dialogs.
class SaveFolderSpy : public UserDialogs {
 public:
  // Puts itself in place of the current dialogs for its lifetime, and the destructor puts the
  // inner ones back. The inner object must therefore outlive the spy.
  explicit SaveFolderSpy(RecordingDialogs& inner) : inner_(inner) { setUserDialogs(this); }
  ~SaveFolderSpy() override { setUserDialogs(&inner_); }
  // A copy would, when destroyed, put the inner dialogs back while the first spy is still in use.
  SaveFolderSpy(const SaveFolderSpy&) = delete;
  SaveFolderSpy& operator=(const SaveFolderSpy&) = delete;

  void information(QWidget* parent, const QString& text, QPoint topLeft) override {
    inner_.information(parent, text, topLeft);
  }
  void warning(QWidget* parent, const QString& title, const QString& text) override {
    inner_.warning(parent, title, text);
  }
  void error(QWidget* parent, const QString& title, const QString& text) override {
    inner_.error(parent, title, text);
  }
  QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    filters.push_back(filter);
    return inner_.openFileName(parent, folder, filter);
  }
  QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    presets.push_back(folder);
    filters.push_back(filter);
    return inner_.saveFileName(parent, folder, filter);
  }

  // Only the save dialog adds to the presets, while both file dialogs add to the filters.
  std::vector<QString> presets;
  std::vector<QString> filters;

 private:
  RecordingDialogs& inner_;
};

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  // The marker text keeps a missing file apart from an empty one when a comparison fails.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Opened without the Text flag, so the line ends in the bytes reach the disk as given. An
  // existing file is emptied first, which lets a test reuse one path.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST_F(WaveSequenceTest, SaveAsAndOpenMakeARoundTrip) {
  openSequence();
  SaveFolderSpy spy(dialogs);
  const QString path = folder.path() + "/steps.txt";
  dialogs.nextFile = path;
  sequence->SaveAs1->trigger();
  // Saving ends every line with a line feed, the last one too: seven lines give seven line feeds,
  // one more than the text holds. Opening drops that last one, which makes the round trip exact.
  EXPECT_EQ(fileBytes(path),
            "1\t1000\t0\t10\t10\n2\t200\t2.5\t5\t10\n3\t100\t-2.5\t5\t10\n\n\n\n\n");
  EXPECT_EQ(sequence->SequenceFileName, path);
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence - steps.txt");
  ASSERT_EQ(spy.presets.size(), 1u);
  EXPECT_EQ(spy.presets[0], "noname.txt");

  const QString before = sequence->Memo1->toPlainText();
  setRows("something else");
  // Puts the plain title back, so that the file name seen below must come from Open and not from
  // the earlier save.
  sequence->setWindowTitle("Wave Sequence");
  click(sequence->Button2);
  EXPECT_EQ(sequence->Memo1->toPlainText(), before);
  EXPECT_EQ(sequence->SequenceFileName, path);
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence - steps.txt");

  // The save dialog starts at the name it was last given.
  dialogs.nextFile = QString();
  sequence->SaveAs1->trigger();
  ASSERT_EQ(spy.presets.size(), 2u);
  EXPECT_EQ(spy.presets[1], path);
  for (const QString& filter : spy.filters) EXPECT_EQ(filter, "Text file (*.txt);;All files (*)");
}

TEST_F(WaveSequenceTest, SaveAsAddsTheTextExtensionToANewBareName) {
  openSequence();
  setRows("1\t1000\t0\t10\t10");
  // The file must not exist yet under the bare name, as the extension is added for a new name.
  dialogs.nextFile = folder.path() + "/bare";
  sequence->SaveAs1->trigger();
  EXPECT_EQ(fileBytes(folder.path() + "/bare.txt"), "1\t1000\t0\t10\t10\n");
  EXPECT_EQ(sequence->SequenceFileName, folder.path() + "/bare.txt");
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence - bare.txt");
}

TEST_F(WaveSequenceTest, OpenReadsEveryLineEndAndBothEncodings) {
  openSequence();
  struct Case {
    QByteArray bytes;
    QString text;
  };
  // CR, LF and CR LF all end a line, and a final line end adds no empty line, so "a\n\n" reads as
  // "a\n". Bytes after a UTF-8 byte order mark are read as UTF-8; without the mark the single byte
  // E9 is the same letter. That literal is split because "caf" would otherwise continue the hex
  // escape.
  const Case cases[] = {
      {"1\t1000\t0\t10\t10\r\n2\t200\t2.5\t5\t10", "1\t1000\t0\t10\t10\n2\t200\t2.5\t5\t10"},
      {"a\rb\nc\r\n", "a\nb\nc"},
      {"a\n\n", "a\n"},
      {"", ""},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "caf\u00E9"},
      {"caf\xE9", "caf\u00E9"},
  };
  const QString path = folder.path() + "/read.txt";
  for (const Case& c : cases) {
    writeFile(path, c.bytes);
    dialogs.nextFile = path;
    click(sequence->Button2);
    EXPECT_EQ(sequence->Memo1->toPlainText(), c.text) << c.bytes.toStdString();
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WaveSequenceTest, OpenOfAnUnreadableFileLeavesTheTextEmptyAndSaysWhy) {
  openSequence();
  const QString path = folder.path() + "/missing.txt";
  dialogs.nextFile = path;
  click(sequence->Button2);
  // The old rows are gone even though the read failed, and the path is kept as the file name, but
  // the title doesn't take it.
  EXPECT_TRUE(sequence->Memo1->toPlainText().isEmpty());
  EXPECT_EQ(sequence->SequenceFileName, path);
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  EXPECT_TRUE(dialogs.boxes[0].text.contains(path));
}

TEST_F(WaveSequenceTest, CancelledOpenChangesNothing) {
  openSequence();
  const QString before = sequence->Memo1->toPlainText();
  // An empty name from the dialog means cancelled and must be caught before the text is cleared,
  // unlike a name that can't be read.
  dialogs.nextFile = QString();
  click(sequence->Button2);
  EXPECT_EQ(sequence->Memo1->toPlainText(), before);
  EXPECT_EQ(sequence->SequenceFileName, "noname.txt");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WaveSequenceTest, ClosingResetsTheTitle) {
  openSequence();
  const QString path = folder.path() + "/titled.txt";
  writeFile(path, "1\t1000\t0\t10\t10\n");
  dialogs.nextFile = path;
  click(sequence->Button2);
  // An ASSERT, because the check after closing proves nothing unless the title had changed first.
  ASSERT_EQ(sequence->windowTitle(), "Wave Sequence - titled.txt");
  sequence->close();
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence");
}

}  // namespace

}  // namespace fgx01
