/*
 * Drives the front panel as a user would and checks that its output limits hold in the entry
 * window, on the wire, on the panel and in the settings file. Limits go in through the window or
 * straight through setOutputLimits; the tests then compare the level reports on the fixture's bus
 * with bytes worked out by hand, and the mark, notice, sliders and accessible texts with the cut
 * setting. Slider and entry changes are applied by a timer, so a test waits for it before it
 * looks. Clearing bus.writes first narrows reports() to the step under test.
 */
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStatusBar>
#include <set>

#include "front_panel_fixture.h"
#include "settings/settings_file.h"
#include "shell/output_limits_window.h"
#include "shell/status_notice.h"

namespace fgx01 {

namespace {

// Level packets worked out by hand. Amplitude byte: trim 5 gives 0.95 x volts x 255 / 10,
// rounded; below 60 it drops by round(3 - volts). 2 Vpp: 48.45 -> 48, minus 1 -> 47. 1 Vpp:
// 24.2 -> 24, minus 2 -> 22. Offset byte: 0.95 x (code - 127) + 127, rounded; code 127 (0 V) is
// 127.
constexpr std::uint8_t kTwoVolts = 47;
constexpr std::uint8_t kOneVolt = 22;
constexpr std::uint8_t kZeroVoltOffset = 127;
// A report: identifier 0, then the packet, whose second byte says what it carries.
constexpr std::uint8_t kLevelPacket = 5;

// Around 0 V the low limit decides: it leaves 1 V below and so 2 Vpp, while 3.3 V above would
// allow 6.6 Vpp. That is why the cuts below end at 2 Vpp and name the low limit.
const OutputLimits kLogicLimits{true, 3.3, -1.0, false};

QString limitsIniPath(const ProgramFolders& folders) {
  return folders.settings + "/FGX01.ini";
}

// Replaces the whole file, since WriteOnly truncates it. The folder is made first because opening
// a file creates no folders, and the QFile's destructor closes the file, so the text is on disk
// when this returns and a panel started afterwards can read it.
void writeLimitsIni(const ProgramFolders& folders, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  QFile file(limitsIniPath(folders));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Asks through Qt's accessibility interface, so the tests compare what a screen reader is given
// and not a property of the widget.
QString accessibleDescription(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

QString accessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Static because a Qt message handler is a plain function and can carry no test object. The list
// outlives a test, so whoever installs the handler empties it first.
std::vector<QString>& limitMessages() {
  static std::vector<QString> messages;
  return messages;
}

// While installed this replaces the usual handler: messages of other categories are dropped, so
// the list can be compared as a whole.
void keepLimitMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (QString::fromLatin1(context.category) == "fgx01.settings") limitMessages().push_back(text);
}

class OutputLimitsTest : public FrontPanelTest {
 protected:
  // Uses EXPECT because a gtest ASSERT returns without a value and can't stand in a function that
  // returns a reference. The window is reached through its menu item, which tests that path too.
  OutputLimitsWindow& openWindow() {
    window->findChild<QAction*>("OutputLimitsItem")->trigger();
    OutputLimitsWindow& limits = window->outputLimitsWindow();
    EXPECT_TRUE(limits.isVisible());
    return limits;
  }

  // Sine on, the amplitude slider at position (volts = (100 - position) / 10), applied.
  void sineAt(int amplitudePosition) {
    click(controls.GrSpeedButton11);
    controls.TrackBar7->setValue(amplitudePosition);
    applyDeferred();
  }

  // The apply step that the sliders and entries leave to the 1 s timer.
  void applyDeferred() {
    // Without this check a change that started no timer would pass the wait below at once, with
    // nothing applied. The 3 s bound leaves slack over the 1 s the timer takes.
    ASSERT_TRUE(window->engine().Timer8().isActive());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->engine().Timer8().isActive(); }, 3000));
  }

  // Looked up on each call and not kept, because some tests destroy the window and start another.
  // A missing mark gives null, which expectCut checks before it uses the pointer.
  QLabel* mark() const { return window->findChild<QLabel*>("limitMark"); }
  QString notice() const { return window->statusNotice()->notice(); }

  // Checks that the places that show a cut agree: the notice and the mark's description carry the
  // same text, and the two readouts and sliders stand at the cut setting, not at the one asked
  // for.
  void expectCut(const QString& text, const char* amplitude, int amplitudePosition,
                 const char* offset, int offsetPosition) {
    EXPECT_EQ(notice(), text);
    ASSERT_NE(mark(), nullptr);
    EXPECT_TRUE(mark()->isVisible());
    EXPECT_EQ(mark()->text(), "LIMIT");
    EXPECT_EQ(accessibleName(mark()), "Output limited");
    EXPECT_EQ(accessibleDescription(mark()), text);
    EXPECT_EQ(accessibleDescription(controls.Image8),
              QStringLiteral("Amplitude %1 Vpp").arg(amplitude));
    EXPECT_EQ(accessibleDescription(controls.Image7), QStringLiteral("Offset %1 V").arg(offset));
    EXPECT_EQ(controls.TrackBar7->value(), amplitudePosition);
    // This slider runs against the offset code, at 255 - code: 0 V is code 127 and so position
    // 128.
    EXPECT_EQ(controls.TrackBar6->value(), offsetPosition);
  }
};

// The refused cases include one with the limits switched off, so the 0.2 V rule holds whether or
// not they are enabled. The third case sits exactly on it: 0.25 - 0.05 = 0.2.
TEST_F(OutputLimitsTest, TheWindowTakesValidLimitsAndKeepsRefusedOnesOut) {
  const struct {
    const char* name;
    OutputLimits typed;
    // Empty: taken, window closed. Otherwise the reason shown and the window open.
    const char* refusal;
  } cases[] = {
      {"logic limits", {true, 3.3, -1.0, false}, ""},
      {"strict, off", {false, 5.0, 0.0, true}, ""},
      {"the least room", {true, 0.25, 0.05, false}, ""},
      {"high equal to low",
       {true, 1.0, 1.0, false},
       "Not taken: the high limit must be at least 0.2 V above the low limit."},
      {"high below low",
       {true, -2.0, 2.0, true},
       "Not taken: the high limit must be at least 0.2 V above the low limit."},
      {"too little room",
       {false, 1.1, 1.0, false},
       "Not taken: the high limit must be at least 0.2 V above the low limit."},
  };
  startConnected();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, taken before the window opens. The cases build on one another: for the first refused
    // one this holds 0.25 V and 0.05 V, left by the case before it.
    const OutputLimits before = window->outputLimits();
    OutputLimitsWindow& limits = openWindow();
    limits.enabledBox->setChecked(c.typed.enabled);
    // A spin box clamps to its range and rounds to its decimals, so the comparison with c.typed
    // below also shows that the box can hold these values unchanged.
    limits.highBox->setValue(c.typed.high);
    limits.lowBox->setValue(c.typed.low);
    limits.strictBox->setChecked(c.typed.strict);
    click(limits.buttons->button(QDialogButtonBox::Ok));
    if (QString(c.refusal).isEmpty()) {
      EXPECT_FALSE(limits.isVisible());
      EXPECT_EQ(window->outputLimits(), c.typed);
      EXPECT_FALSE(limits.problemLabel->isVisible());
    } else {
      EXPECT_TRUE(limits.isVisible());
      EXPECT_EQ(window->outputLimits(), before) << "nothing changed";
      EXPECT_TRUE(limits.problemLabel->isVisible());
      EXPECT_EQ(limits.problemLabel->text(), c.refusal);
      EXPECT_EQ(accessibleDescription(limits.problemLabel), c.refusal);
      // A refusal leaves the window open with the bad values in it; closing it lets the next case
      // open it afresh.
      click(limits.buttons->button(QDialogButtonBox::Cancel));
      EXPECT_FALSE(limits.isVisible());
    }
  }
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(OutputLimitsTest, CancelAndEscapeChangeNothing) {
  startConnected();
  ASSERT_TRUE(window->setOutputLimits(kLogicLimits));
  // An unreadable file gives an empty array here, but the ASSERT on the same path in the loop
  // would then fail, so two missing files can't pass as equal.
  const QByteArray stored = [this] {
    QFile file(limitsIniPath(folders));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // The second pass also shows that the first left nothing behind: the window must open again with
  // 3.3 V and the box ticked, not with the 7 V and the cleared box that Cancel dropped.
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    OutputLimitsWindow& limits = openWindow();
    EXPECT_TRUE(limits.enabledBox->isChecked()) << "opens with the limits that hold";
    EXPECT_DOUBLE_EQ(limits.highBox->value(), 3.3);
    EXPECT_DOUBLE_EQ(limits.lowBox->value(), -1.0);
    limits.enabledBox->setChecked(false);
    limits.highBox->setValue(7);
    limits.strictBox->setChecked(true);
    bus.writes.clear();
    if (escape) {
      // The key goes to the entry being edited, not to the window, so the spin box has to let
      // Escape through for the window to close.
      QTest::keyClick(limits.highBox, Qt::Key_Escape);
    } else {
      click(limits.buttons->button(QDialogButtonBox::Cancel));
    }
    EXPECT_FALSE(limits.isVisible());
    EXPECT_EQ(window->outputLimits(), kLogicLimits);
    EXPECT_TRUE(reports().empty()) << "nothing sent";
    QFile file(limitsIniPath(folders));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
  }
}

TEST_F(OutputLimitsTest, TheKeyboardReachesEveryControlInOrderAndEnterTakesTheLimits) {
  startConnected();
  OutputLimitsWindow& limits = openWindow();
  EXPECT_EQ(limits.windowTitle(), "Output Limits");
  EXPECT_FALSE(limits.isModal()) << "F1 and Ctrl+Q reach the main window from it";
  // A child window counts as active with its parent: the wait is for the window itself.
  ASSERT_TRUE(QTest::qWaitFor([&limits] { return QApplication::activeWindow() == &limits; }, 2000));

  std::set<QChar> keys;
  QStringList captions;
  for (const QAbstractButton* button : limits.findChildren<QAbstractButton*>()) {
    captions << button->text();
  }
  for (const QLabel* label : limits.findChildren<QLabel*>()) captions << label->text();
  for (const QString& caption : captions) {
    const qsizetype marker = caption.indexOf(u'&');
    // A caption without a marker, or with one as its last character, has no access key. The others
    // give the character after the marker, in lower case because Alt+L and Alt+l are the same key.
    if (marker < 0 || marker + 1 >= caption.size()) continue;
    EXPECT_TRUE(keys.insert(caption.at(marker + 1).toLower()).second)
        << "access key used twice: " << caption.toStdString();
  }
  for (const QChar key : {u'l', u'h', u'w', u's'}) EXPECT_TRUE(keys.count(key)) << key.toLatin1();

  EXPECT_TRUE(limits.enabledBox->hasFocus()) << "the first control has the focus";
  // Starts with the second control, as the first already has the focus. Tab is sent to whatever
  // has the focus, so one wrong stop shifts the stops after it as well.
  const std::vector<QWidget*> order{limits.highBox, limits.lowBox, limits.strictBox,
                                    limits.buttons->button(QDialogButtonBox::Ok),
                                    limits.buttons->button(QDialogButtonBox::Cancel)};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << accessibleName(next).toStdString();
  }

  const struct {
    Qt::Key key;
    QWidget* control;
  } accessKeys[] = {{Qt::Key_H, limits.highBox},
                    {Qt::Key_W, limits.lowBox},
                    {Qt::Key_L, limits.enabledBox},
                    {Qt::Key_S, limits.strictBox}};
  for (const auto& access : accessKeys) {
    QTest::keyClick(QApplication::focusWidget(), access.key, Qt::AltModifier);
    EXPECT_TRUE(access.control->hasFocus()) << accessibleName(access.control).toStdString();
  }
  // A button's access key clicks it as a mouse would, after its pressed look has shown.
  EXPECT_TRUE(QTest::qWaitFor([&limits] { return limits.enabledBox->isChecked(); }, 1000))
      << "Alt+L ticks the box";
  EXPECT_TRUE(QTest::qWaitFor([&limits] { return limits.strictBox->isChecked(); }, 1000))
      << "Alt+S ticks the box";

  limits.highBox->setValue(2.5);
  limits.lowBox->setValue(0);
  // Return in an entry must act as OK. The two ticks in the expected limits come from Alt+L and
  // Alt+S above, so this also shows that each key toggled its box once.
  QTest::keyClick(limits.lowBox, Qt::Key_Return);
  EXPECT_FALSE(limits.isVisible());
  EXPECT_EQ(window->outputLimits(), (OutputLimits{true, 2.5, 0, true}));
}

TEST_F(OutputLimitsTest, SwitchingTheLimitsOnWhileBeyondThemSendsTheCutAtOnce) {
  startConnected();
  click(controls.GrSpeedButton11);  // 5 Vpp around 0 V: the low peak at -2.5 V
  bus.writes.clear();
  ASSERT_TRUE(window->setOutputLimits(kLogicLimits));
  ASSERT_FALSE(reports().empty());
  // The first report must already be cut: a 5 Vpp packet followed by a corrected one would put the
  // output beyond the limits for a moment. The loop below holds later level packets to the same
  // bytes and skips other kinds.
  EXPECT_EQ(reports().front(), levelReport(kZeroVoltOffset, kTwoVolts, 0, 1, 1));
  for (const Bytes& report : reports()) {
    if (report[2] != kLevelPacket) continue;
    EXPECT_EQ(report, levelReport(kZeroVoltOffset, kTwoVolts, 0, 1, 1));
  }
  const QString text = "Output limit: amplitude cut to 2.00 Vpp by the low limit -1.00 V";
  expectCut(text, "2.00", 80, "0.00", 128);
  // A sine of 2 Vpp has a peak of 1 V, and 1 / sqrt(2) = 0.707, shown as 0.71.
  EXPECT_EQ(accessibleDescription(controls.Image2), "RMS amplitude 0.71 V RMS");
  EXPECT_EQ(state().amplitudeSetting, 2.0);
}

TEST_F(OutputLimitsTest, AnAmplitudeSliderBeyondTheLimitsIsCutAndShown) {
  startConnected();
  sineAt(90);  // 1 Vpp
  ASSERT_TRUE(window->setOutputLimits(kLogicLimits));
  EXPECT_FALSE(mark()->isVisible()) << "1 Vpp around 0 V is inside";
  bus.writes.clear();
  controls.TrackBar7->setValue(60);  // 4 Vpp: the low peak at -2 V
  applyDeferred();
  // Compares the whole list, so the 4 Vpp asked for was not sent before the cut and the cut was
  // not sent twice.
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(kZeroVoltOffset, kTwoVolts, 0, 1, 1)}));
  expectCut("Output limit: amplitude cut to 2.00 Vpp by the low limit -1.00 V", "2.00", 80, "0.00",
            128);
  EXPECT_EQ(accessibleDescription(controls.Image2), "RMS amplitude 0.71 V RMS");
  // The cut moves the slider from 60 to 80. If that counted as a user's change, the timer would
  // start again.
  EXPECT_FALSE(window->engine().Timer8().isActive()) << "moving the slider back applies nothing";

  // A change that no limit cuts takes the mark away.
  controls.TrackBar7->setValue(90);
  applyDeferred();
  EXPECT_FALSE(mark()->isVisible());
  EXPECT_EQ(reports().back(), levelReport(kZeroVoltOffset, kOneVolt, 0, 1, 1));
}

TEST_F(OutputLimitsTest, ATypedOffsetBeyondTheLimitsIsMovedInsideAndShown) {
  startConnected();
  sineAt(80);  // 2 Vpp around 0 V: the peaks at exactly -1 V and +1 V
  ASSERT_TRUE(window->setOutputLimits(kLogicLimits));
  // A peak exactly on a limit is inside it: -1 V against a low limit of -1.00 V cuts nothing.
  EXPECT_FALSE(mark()->isVisible());
  bus.writes.clear();
  controls.Image7->setFocus();
  window->engine().Image7Click();
  type(controls.Edit6, "2.5");  // the high peak at 3.5 V
  applyDeferred();
  // The highest offset with its peak at or below 3.3 V: 2.3 V / 19.685 mV = 116.8 steps, so code
  // 127 + 116 = 243, 2.28 V; its byte 0.95 x 116 + 127 = 237.2 -> 237; slider 255 - 243.
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(237, kTwoVolts, 0, 1, 1)}));
  // The notice gives its voltages a sign and the readout's description does not, hence +2.28 in
  // one and 2.28 in the other.
  expectCut("Output limit: offset moved to +2.28 V by the high limit +3.30 V", "2.00", 80, "2.28",
            12);
}

TEST_F(OutputLimitsTest, TheMarkGoesWhenTheLimitsGoOff) {
  startConnected();
  click(controls.GrSpeedButton11);
  ASSERT_TRUE(window->setOutputLimits(kLogicLimits));
  ASSERT_TRUE(mark()->isVisible());
  // Differs in the switch alone, so what changes below comes from turning the limits off and not
  // from other values.
  OutputLimits off = kLogicLimits;
  off.enabled = false;
  bus.writes.clear();
  ASSERT_TRUE(window->setOutputLimits(off));
  EXPECT_FALSE(mark()->isVisible());
  EXPECT_EQ(reports().front(), levelReport(kZeroVoltOffset, kTwoVolts, 0, 1, 1))
      << "the cut setting stays what the generator holds";
  // The same 5 Vpp that was cut above. It returns when the user asks for it, not by itself when
  // the limits go off.
  controls.TrackBar7->setValue(50);  // 5 Vpp, no longer cut
  applyDeferred();
  EXPECT_FALSE(mark()->isVisible());
  EXPECT_EQ(state().amplitudeSetting, 5.0);
}

TEST_F(OutputLimitsTest, LimitsBeyondTheReachAreRefusedAndChangeNothing) {
  startConnected();
  bus.writes.clear();
  // The high limit alone is at fault: 8 V lies beyond 7.50 V, while -1 V is in range and the room
  // between them is ample.
  const Result<void> refused = window->setOutputLimits({true, 8, -1, false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason(), "the limits lie between -7.50 V and +7.50 V");
  EXPECT_EQ(window->outputLimits(), OutputLimits{});
  EXPECT_TRUE(reports().empty());
  // No settings file existed before the call, so finding none shows that refused limits are not
  // stored.
  EXPECT_FALSE(QFile::exists(limitsIniPath(folders)));
}

TEST_F(OutputLimitsTest, TakenLimitsAreStoredAndHoldAtTheNextStart) {
  // A section of another kind is put in first, to show that storing the limits adds to the file:
  // Skin must still read 3 afterwards.
  writeLimitsIni(folders, "[Menu]\nSkin=3\n");
  startConnected();
  OutputLimitsWindow& limits = openWindow();
  limits.enabledBox->setChecked(true);
  limits.highBox->setValue(1.25);
  limits.lowBox->setValue(-0.5);
  click(limits.buttons->button(QDialogButtonBox::Ok));
  const SettingsFile file(limitsIniPath(folders).toStdString());
  EXPECT_EQ(file.readText("OutputLimits", "Enabled"), "1");
  EXPECT_EQ(file.readText("OutputLimits", "High"), "1.25");
  EXPECT_EQ(file.readText("OutputLimits", "Low"), "-0.50");
  EXPECT_EQ(file.readText("OutputLimits", "Strict"), "0");
  EXPECT_EQ(file.readInteger("Menu", "Skin", 0), 3);

  // The old window is destroyed before start() makes a new one on the same folders, so the limits
  // it holds afterwards can come only from the file.
  window->close();
  window.reset();
  start();
  // The fixture's link is still open from the first window, which a new program's is not: what
  // the new panel sends before its probe would never reach a generator.
  bus.writes.clear();
  runStartupTicks();
  EXPECT_EQ(window->outputLimits(), (OutputLimits{true, 1.25, -0.5, false}));
  // The panel starts at 5 Vpp around 0 V: cut before the generator hears it, to 2 x 0.5 V.
  EXPECT_EQ(state().amplitudeSetting, 1.0);
  EXPECT_EQ(accessibleDescription(controls.Image8), "Amplitude 1.00 Vpp");
  EXPECT_TRUE(mark()->isVisible());
  // With the output off at start the amplitude byte has no trim: 1 x 255 / 10 = 25.5 -> 26 (ties
  // to even), minus round(3 - 1) -> 24; the uncut 5 Vpp would be 128.
  bool levelSent = false;
  for (const Bytes& report : reports()) {
    if (report[2] != kLevelPacket) continue;
    levelSent = true;
    EXPECT_EQ(report[5], 24) << "no level packet beyond the limits";
  }
  // Without a level packet the loop above would check nothing and still pass.
  EXPECT_TRUE(levelSent);
}

// One bad value drops the whole set: the good Low beside a bad High is not kept, and the panel
// starts as if no limits were stored. A missing section is no damage and gives no warning.
TEST_F(OutputLimitsTest, DamagedStoredLimitsAreOffWithAWarning) {
  const struct {
    const char* name;
    const char* section;
    const char* reason;  // empty: no warning
  } cases[] = {
      {"no section", "", ""},
      {"not a number", "[OutputLimits]\nEnabled=1\nHigh=abc\nLow=-1.00\nStrict=0\n",
       "High is \"abc\", not a number of volts"},
      {"a decimal comma", "[OutputLimits]\nEnabled=1\nHigh=3,30\nLow=-1.00\nStrict=0\n",
       "High is \"3,30\", not a number of volts"},
      {"out of range", "[OutputLimits]\nEnabled=1\nHigh=9.00\nLow=-1.00\nStrict=1\n",
       "the limits lie between -7.50 V and +7.50 V"},
      {"high not above low", "[OutputLimits]\nEnabled=1\nHigh=1.00\nLow=1.00\nStrict=0\n",
       "the high limit must be at least 0.2 V above the low limit"},
      {"strict neither 0 nor 1", "[OutputLimits]\nEnabled=1\nHigh=3.30\nLow=-1.00\nStrict=yes\n",
       "Strict is \"yes\", not 0 or 1"},
  };
  // Turns the category's warnings on by rule, so that the messages reach the handler whatever the
  // default for it is.
  QLoggingCategory::setFilterRules(QStringLiteral("fgx01.settings.warning=true"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeLimitsIni(folders, QByteArray("[Menu]\nSkin=2\n") + c.section);
    limitMessages().clear();
    const QtMessageHandler earlier = qInstallMessageHandler(keepLimitMessage);
    start();
    runStartupTicks();
    // Put back before the checks, so the list holds just what the start produced and later
    // messages go their usual way.
    qInstallMessageHandler(earlier);
    EXPECT_EQ(window->outputLimits(), OutputLimits{});
    EXPECT_EQ(state().amplitudeSetting, 5.0) << "nothing cut";
    EXPECT_FALSE(mark()->isVisible());
    if (QString(c.reason).isEmpty()) {
      EXPECT_TRUE(limitMessages().empty());
    } else {
      const QString expected =
          QStringLiteral("The output limits in %1 are damaged (%2): they are off")
              .arg(limitsIniPath(folders), c.reason);
      // The list must hold this one warning and no more, and the user sees the same text as the
      // notice.
      EXPECT_EQ(limitMessages(), std::vector<QString>{expected});
      EXPECT_EQ(notice(), expected);
    }
    window->close();
    window.reset();
  }
  // Filter rules hold for the whole process, so they are cleared for the tests that run after this
  // one.
  QLoggingCategory::setFilterRules({});
}

}  // namespace

}  // namespace fgx01
