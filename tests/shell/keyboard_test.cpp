/*
 * Drives the main window through key events sent to the widget with the focus and checks what
 * comes of them: packets on the bus, focus order, help starts, the closing sequence, menus and
 * accessible texts. Each test first calls startAtTheKeyboard(), because the focus depends on an
 * active window. The tables of key paths, help topics and quit windows feed parameterized tests,
 * whose lambdas receive the fixture or the window and carry out the steps. Help starts collect in
 * helpStarts, and packets are read back through reports().
 */
#include <QAccessible>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <functional>
#include <set>

#include "front_panel_fixture.h"
#include "keyboard_steps.h"
#include "settings/settings_file.h"
#include "shell/help_viewer.h"
#include "shell/output_limits_window.h"
#include "windows/tform8.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// The main window driven from the keyboard alone, with help starts recorded instead of launched.
class KeyboardTest : public FrontPanelTest {
 public:
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    pressKey(window.get(), key, modifiers);
  }

  // Unlike pressKey() this has no window to fall back on, so an entry must hold the focus before
  // it is called.
  void typeText(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

 protected:
  void SetUp() override {
    FrontPanelTest::SetUp();
    originalFolder = QDir::currentPath();
    // The program name is dropped and the arguments are kept, one list per start, so a test can
    // count the starts and compare each.
    setProcessStarter([this](const QString&, const QStringList& arguments) {
      helpStarts.push_back(arguments);
      return true;
    });
  }

  void TearDown() override {
    FrontPanelTest::TearDown();
    // The installed starter captures this fixture, so it is replaced before the fixture goes; a
    // later help start would otherwise write into a destroyed helpStarts.
    setProcessStarter({});
    QDir::setCurrent(originalFolder);
  }

  void startAtTheKeyboard() {
    startConnected();
    activate(window.get());
  }

  // A child window counts as active with its parent, so the wait is for the application's
  // active window itself.
  static void activate(QWidget* shown) {
    shown->activateWindow();
    // A failed ASSERT leaves this function but not its caller, hence the ASSERT_NO_FATAL_FAILURE
    // in tests that go on to press a key in the activated window.
    ASSERT_TRUE(QTest::qWaitFor([shown] { return QApplication::activeWindow() == shown; }, 2000));
  }

  QString originalFolder;
  std::vector<QStringList> helpStarts;
};

// One row of the table: the steps to take and the complete list of packets they should lead to, in
// order. keys is the label shown in the test output.
struct KeyPath {
  const char* keys;
  std::function<void(KeyboardTest&, const PanelControls&)> press;
  std::vector<Bytes> packets;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// case would be shown as a dump of the struct's bytes.
void PrintTo(const KeyPath& path, std::ostream* out) {
  *out << path.keys;
}

class KeyPaths : public KeyboardTest, public ::testing::WithParamInterface<KeyPath> {};

TEST_P(KeyPaths, SendTheSamePacketsAsTheMouse) {
  const KeyPath& path = GetParam();
  startAtTheKeyboard();
  path.press(*this, controls);
  // The wait ends as soon as enough writes are there; its 2.5 seconds leave room for the level
  // packet that follows a typed amplitude by a second.
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return bus.writes.size() >= GetParam().packets.size(); }, 2500));
  // A surplus packet would come after the expected count is reached, so a little more time passes
  // before the lists are compared.
  QTest::qWait(200);
  EXPECT_EQ(reports(), path.packets);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyPaths,
    ::testing::Values(
        KeyPath{"Tab to Sine, Space",
                [](KeyboardTest& t, const PanelControls& w) {
                  ASSERT_TRUE(tabTo(w.GrSpeedButton11));
                  t.press(Qt::Key_Space);
                },
                {kOneKilohertz, kSineLevel}},
        KeyPath{"Tab to Tri, Enter",
                [](KeyboardTest& t, const PanelControls& w) {
                  // The level stays at the 5 Vpp start value: 0.95 x 5 x 25.5 = 121.125, sent as
                  // 121. The last argument is 3 here and 1 in the sine rows.
                  ASSERT_TRUE(tabTo(w.GrSpeedButton13));
                  t.press(Qt::Key_Return);
                },
                {kOneKilohertz, levelReport(127, 121, 0, 1, 3)}},
        // 1 MHz: W = 357913936 = 0x15555550; the sine's top-of-range boost, 121 x 1.16 = 140.36.
        KeyPath{"Sine, then Tab to 1M, Enter",
                [](KeyboardTest& t, const PanelControls& w) {
                  ASSERT_TRUE(tabTo(w.GrSpeedButton11));
                  t.press(Qt::Key_Space);
                  // Two packets follow the range key, the frequency before the level. The
                  // frequency word goes out low byte first, 0x15555550 as 50 55 55 15, and the
                  // level is sent again with its boosted byte.
                  ASSERT_TRUE(tabTo(w.GrSpeedButton3));
                  t.press(Qt::Key_Enter);
                },
                {kOneKilohertz, kSineLevel, frequencyReport(0x50, 0x55, 0x55, 0x15),
                 levelReport(127, 140, 0, 1, 1)}},
        // 10 Vpp: nearest(0.95 x 10 x 25.5) = nearest(242.25) = 242, a second after the entry.
        KeyPath{"Sine, then Tab to the amplitude, F2, 10, Enter",
                [](KeyboardTest& t, const PanelControls& w) {
                  ASSERT_TRUE(tabTo(w.GrSpeedButton11));
                  t.press(Qt::Key_Space);
                  ASSERT_TRUE(tabTo(w.Image8));
                  t.press(Qt::Key_F2);
                  // Checked before typing, because typeText() sends its characters to whatever has
                  // the focus.
                  ASSERT_TRUE(w.Edit7->hasFocus());
                  t.typeText("10");
                  t.press(Qt::Key_Return);
                },
                {kOneKilohertz, kSineLevel, levelReport(127, 242, 0, 1, 1)}},
        // +2.5 V is offset code 254, which the generator gets as 248 (as from the slider).
        KeyPath{"Sine, then Tab to the offset, Enter, 2.5, Enter",
                [](KeyboardTest& t, const PanelControls& w) {
                  ASSERT_TRUE(tabTo(w.GrSpeedButton11));
                  t.press(Qt::Key_Space);
                  ASSERT_TRUE(tabTo(w.Image7));
                  t.press(Qt::Key_Return);
                  ASSERT_TRUE(w.Edit6->hasFocus()) << "the offset entry gets the focus as well";
                  t.typeText("2.5");
                  t.press(Qt::Key_Return);
                },
                {kOneKilohertz, kSineLevel, levelReport(248, 121, 0, 1, 1)}}));

TEST_F(KeyboardTest, TabGoesDownTheFrequencyColumnThenTheWaveformsThenTheOutputColumn) {
  startAtTheKeyboard();
  // tabRound() starts its list at the widget with the focus, so the expected order holds when the
  // round begins at Image5.
  ASSERT_TRUE(tabTo(controls.Image5));
  const std::vector<QWidget*> expected{
      controls.Image5,          controls.GrSpeedButton3,  controls.GrSpeedButton4,
      controls.GrSpeedButton5,  controls.GrSpeedButton6,  controls.GrSpeedButton7,
      controls.GrSpeedButton8,  controls.GrSpeedButton11, controls.GrSpeedButton12,
      controls.GrSpeedButton13, controls.GrSpeedButton14, controls.Image8,
      controls.Image7};
  // The vectors are compared in order and length. If the focus never came back to Image5, the
  // round would stop at 61 entries and fail here.
  EXPECT_EQ(tabRound(window.get()), expected) << "the sliders stay out of the round";
}

TEST_F(KeyboardTest, InSweepModeTabSkipsTheCoveredRangeButtonsAndReachesTheSweepFields) {
  startAtTheKeyboard();
  ASSERT_TRUE(tabTo(controls.GrSpeedButton14));
  press(Qt::Key_Space);
  ASSERT_TRUE(controls.Panel7->isVisible());
  const std::vector<QWidget*> round = tabRound(window.get());
  const std::set<QWidget*> reached(round.begin(), round.end());
  for (QWidget* field :
       std::initializer_list<QWidget*>{controls.Edit3, controls.Edit4, controls.Edit9,
                                       controls.StartSweep, controls.StopSweep}) {
    EXPECT_TRUE(reached.count(field)) << field->accessibleName().toStdString();
  }
  // A widget under another one still counts as visible in Qt, so being covered does not by itself
  // keep these buttons out of the Tab round.
  for (QWidget* covered : std::initializer_list<QWidget*>{
           controls.GrSpeedButton3, controls.GrSpeedButton4, controls.GrSpeedButton5,
           controls.GrSpeedButton6, controls.GrSpeedButton7, controls.GrSpeedButton8}) {
    EXPECT_FALSE(reached.count(covered)) << covered->accessibleName().toStdString();
  }

  ASSERT_TRUE(tabTo(controls.GrSpeedButton11));
  press(Qt::Key_Space);
  ASSERT_FALSE(controls.Panel7->isVisible());
  EXPECT_TRUE(tabTo(controls.GrSpeedButton6)) << "the range buttons are back";
}

TEST_F(KeyboardTest, AClosedEntryGivesTheFocusBackToItsReadout) {
  startAtTheKeyboard();
  for (ImageWidget* readout : {controls.Image5, controls.Image8, controls.Image7}) {
    SCOPED_TRACE(readout->accessibleName().toStdString());
    ASSERT_TRUE(tabTo(readout));
    press(Qt::Key_F2);
    // Enter on a readout opens its entry, so the focus must have moved before the next key;
    // otherwise that key would not close anything.
    ASSERT_NE(QApplication::focusWidget(), readout) << "the entry has the focus";
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([readout] { return readout->hasFocus(); }, 1000));
  }
}

TEST_F(KeyboardTest, TheFrequencyTypedThroughTheReadoutShowsInIt) {
  startAtTheKeyboard();
  ASSERT_TRUE(tabTo(controls.Image5));
  press(Qt::Key_Return);
  ASSERT_TRUE(controls.Edit1->hasFocus());
  typeText("250");
  press(Qt::Key_Return);
  EXPECT_EQ(state().frequencySetting, 250);
  // The spaces after the unit belong to the drawn text and are compared too.
  EXPECT_EQ(controls.Image5->lastText(), "250.00 Hz       ");
}

// open brings up the window in question and returns it; topic is the number expected after -c in
// the help viewer's arguments.
struct HelpCase {
  const char* window;
  std::function<QWidget*(TForm1&)> open;
  int topic;
};

void PrintTo(const HelpCase& c, std::ostream* out) {
  *out << c.window;
}

class HelpKey : public KeyboardTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpKey, OpensTheTopicOfTheActiveWindow) {
  startAtTheKeyboard();
  QWidget* active = GetParam().open(*window);
  // Opening a window need not make it active at once, and the case is about the active window, so
  // the test waits for that before F1.
  ASSERT_NO_FATAL_FAILURE(activate(active));
  pressKey(active, Qt::Key_F1);
  // The size is asserted first because indexing an empty list below would be undefined; it also
  // rules out a second start from one key press.
  ASSERT_EQ(helpStarts.size(), 1u);
  EXPECT_EQ(helpStarts[0], (QStringList{"-c", QString::number(GetParam().topic),
                                        folders.program + "Info/" + QString(kHelpFile)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpKey,
    ::testing::Values(HelpCase{"main window", [](TForm1& w) -> QWidget* { return &w; }, 100},
                      HelpCase{"Fine Tune",
                               [](TForm1& w) -> QWidget* {
                                 PanelControls(w).FineTune->trigger();
                                 return w.Form8;
                               },
                               110},
                      HelpCase{"Wave Sequence",
                               [](TForm1& w) -> QWidget* {
                                 PanelControls(w).WaveSequence2->trigger();
                                 return w.Form900;
                               },
                               120},
                      HelpCase{"Output Limits",
                               [](TForm1& w) -> QWidget* {
                                 w.findChild<QAction*>("OutputLimitsItem")->trigger();
                                 return &w.outputLimitsWindow();
                               },
                               130}));

struct QuitCase {
  const char* from;
  std::function<QWidget*(TForm1&)> open;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
  *out << c.from;
}

class QuitKey : public KeyboardTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitKey, ClosesLikeExitWithTheCloseCommandLastAndTheSettingsStored) {
  startAtTheKeyboard();
  // The third skin item, index 2, is stored as 3 in the settings checked below.
  controls.SkinItems[2]->trigger();
  ASSERT_TRUE(tabTo(controls.GrSpeedButton11));
  press(Qt::Key_Space);
  QWidget* active = GetParam().open(*window);
  ASSERT_NO_FATAL_FAILURE(activate(active));
  // The spy is set up before the key press because its count is read directly afterwards, with no
  // wait in between.
  QSignalSpy done(window.get(), &TForm1::closeSequenceDone);
  pressKey(active, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(window->isVisible());
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back(), expectedFrame({20}));
  QTest::qWait(300);
  EXPECT_EQ(reports().back(), expectedFrame({20})) << "nothing follows the close command";
  // The file is read afresh from disk, so the values must have been written out and not just held
  // by the window.
  const SettingsFile stored((folders.settings + "/FGX01.ini").toStdString());
  EXPECT_EQ(stored.readInteger("Menu", "Skin", 0), 3);
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Width", 0), window->width());
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuitKey,
    ::testing::Values(QuitCase{"the main window", [](TForm1& w) -> QWidget* { return &w; }},
                      QuitCase{"the Wave Sequence window", [](TForm1& w) -> QWidget* {
                                 PanelControls(w).WaveSequence2->trigger();
                                 return w.Form900;
                               }}));

// The menu bar's menu with this caption, or nullptr.
QMenu* menuNamed(const QMenuBar* bar, const QString& name) {
  // Captions are compared without the access key marker, so "&File" is found as "File"; an item
  // without a submenu is passed over.
  for (QAction* item : bar->actions()) {
    if (item->menu() != nullptr && caption(item) == name) return item->menu();
  }
  return nullptr;
}

TEST_F(KeyboardTest, F10AndTheAccessKeysOpenTheMenus) {
  startAtTheKeyboard();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* menu;
  } cases[] = {{Qt::Key_F10, {}, "File"},
               {Qt::Key_O, Qt::AltModifier, "Options"},
               {Qt::Key_H, Qt::AltModifier, "Help"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    QMenu* menu = menuNamed(window->menuBar(), c.menu);
    ASSERT_NE(menu, nullptr);
    press(c.key, c.modifiers);
    ASSERT_TRUE(
        QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 1000));
    // The first Escape closes the popup, the second takes the menu bar out of its keyboard mode,
    // so that the next case starts with no menu selected.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(window->menuBar(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 1000));
  }
}

// Each item of a menu, and of its submenus, has one access key that no other item of its menu has.
void expectAccessKeys(const QWidget* menu) {
  // The set is local to each call, so a letter may be used again in a submenu but not twice in one
  // menu.
  std::set<QChar> keys;
  for (const QAction* item : menu->actions()) {
    if (item->isSeparator()) continue;
    const QString text = item->text();
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(text.count(u'&'), 1);
    const qsizetype marker = text.indexOf(u'&');
    // Guards text.at(marker + 1): without a marker, or with one as the last character, there is no
    // letter to read.
    if (marker < 0 || marker + 1 >= text.size()) {
      ADD_FAILURE() << "no access key";
      continue;
    }
    // Letters are compared in lower case, as "&Skins" and "&status" would answer to the same key;
    // second is false when the letter was already in the set.
    EXPECT_TRUE(keys.insert(text.at(marker + 1).toLower()).second) << "access key used twice";
    if (item->menu() != nullptr) expectAccessKeys(item->menu());
  }
}

TEST_F(KeyboardTest, EveryMenuAndItemHasAnAccessKeyOfItsOwn) {
  startAtTheKeyboard();
  expectAccessKeys(window->menuBar());
}

// The access keys are the only change: the captions read as they always did.
TEST_F(KeyboardTest, TheMenuCaptionsStayAsTheyWere) {
  startAtTheKeyboard();
  const QMenuBar* bar = window->menuBar();
  const struct {
    const QMenu* menu;
    QStringList captions;
  } cases[] = {
      {menuNamed(bar, "File"), {"Exit"}},
      {menuNamed(bar, "Options"),
       {"Fine Tune...", "Skins...", "Wave Sequence", "SCPI Server on Port 5025",
        "Output Limits..."}},
      {controls.Skins,
       {"1: Dark gray ", "2: Dark brown", "3: Deep blue", "4: Light gray", "5: Gray white",
        "6: Gray blue", "8: Neutral", "No Skin"}},
      {menuNamed(bar, "Help"),
       {"Contents", "For updates check: https://www.brastel.example/support/",
        "For support consult: https://forum.brastel.example/", "About..."}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.menu, nullptr);
    QStringList shown;
    for (const QAction* item : c.menu->actions()) {
      if (!item->isSeparator()) shown << caption(item);
    }
    EXPECT_EQ(shown, c.captions);
  }
}

void collectInteractive(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& found) {
  static const std::set<QAccessible::Role> kInteractive{
      QAccessible::Button,      QAccessible::PushButton,  QAccessible::CheckBox,
      QAccessible::RadioButton, QAccessible::Slider,      QAccessible::EditableText,
      QAccessible::MenuItem,    QAccessible::ProgressBar, QAccessible::ComboBox,
      QAccessible::SpinBox};
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    if (child == nullptr) continue;
    // The role catches controls that take no focus, such as a slider outside the Tab round;
    // focusable catches widgets whose role is not in the list.
    if (kInteractive.count(child->role()) || child->state().focusable) found.push_back(child);
    collectInteractive(child, found);
  }
}

TEST_F(KeyboardTest, EveryControlHasAnAccessibleName) {
  startAtTheKeyboard();
  // This local hides the fixture's controls, which is why the list further down says
  // this->controls.
  std::vector<QAccessibleInterface*> controls;
  for (QWidget* shown : std::initializer_list<QWidget*>{window.get(), &window->fineTune(),
                                                        &window->outputLimitsWindow()}) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(root, nullptr);
    collectInteractive(root, controls);
  }
  std::set<QObject*> seen;
  for (QAccessibleInterface* control : controls) {
    seen.insert(control->object());
    const QObject* object = control->object();
    EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty())
        << (object != nullptr ? object->metaObject()->className() : "?") << " role "
        << control->role();
  }
  // The loop above would also pass on an empty or short walk; these known widgets must have been
  // found for it to mean anything.
  for (QObject* expected : std::initializer_list<QObject*>{
           this->controls.GrSpeedButton3, this->controls.GrSpeedButton11,
           this->controls.GrSpeedButton12, this->controls.Image5, this->controls.Image8,
           this->controls.Image7, this->controls.Image2, this->controls.TrackBar4,
           this->controls.TrackBar6, this->controls.TrackBar7, this->controls.Edit1,
           this->controls.Edit7, this->controls.Lin, window->Form8->TrackBar1,
           window->Form8->Button1, window->outputLimitsWindow().highBox,
           window->outputLimitsWindow().strictBox}) {
    EXPECT_TRUE(seen.count(expected)) << expected->metaObject()->className();
  }
}

// A caption such as "Sqr" or "1M" is not what a listener should hear.
TEST_F(KeyboardTest, ShortCaptionsAreReadOutInFull) {
  startAtTheKeyboard();
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {controls.GrSpeedButton12, "Square"},     {controls.GrSpeedButton13, "Triangle"},
      {controls.GrSpeedButton3, "1 MHz range"}, {controls.GrSpeedButton10, "0.05 Hz range"},
      {controls.TrackBar7, "Amplitude"},        {controls.Image2, "RMS amplitude"}};
  for (const auto& c : cases) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(QAccessible::Name), c.name);
  }
}

TEST_F(KeyboardTest, TheReadoutsReadTheirShownValues) {
  startAtTheKeyboard();
  // The interface is asked again on each call, so the text is the one in force after the step just
  // taken.
  const auto description = [](QWidget* readout) {
    return QAccessible::queryAccessibleInterface(readout)->text(QAccessible::Description);
  };
  EXPECT_EQ(description(controls.Image5), "Frequency 1000.00 Hz");
  EXPECT_EQ(description(controls.Image8), "Amplitude 5.00 Vpp");
  EXPECT_EQ(description(controls.Image7), "Offset 0.00 V");

  ASSERT_TRUE(tabTo(controls.GrSpeedButton11));
  press(Qt::Key_Space);
  // Half of 5 Vpp over the square root of 2: 2.5 / 1.414 = 1.77. The sine has to be chosen first,
  // as the factor is the sine's.
  EXPECT_EQ(description(controls.Image2), "RMS amplitude 1.77 V RMS");
  ASSERT_TRUE(tabTo(controls.Image8));
  press(Qt::Key_Return);
  typeText("2");
  press(Qt::Key_Return);
  EXPECT_EQ(description(controls.Image8), "Amplitude 2.00 Vpp");
  EXPECT_EQ(description(controls.Image2), "RMS amplitude 0.71 V RMS");
  controls.TrackBar6->setValue(1);  // code 254, +2.5 V
  EXPECT_EQ(description(controls.Image7), "Offset 2.50 V");
  ASSERT_TRUE(tabTo(controls.GrSpeedButton3));
  press(Qt::Key_Space);
  // 1 MHz is read in kilohertz: the digits are those of the start, and the unit alone tells the
  // two apart.
  EXPECT_EQ(description(controls.Image5), "Frequency 1000.00 kHz");
}

}  // namespace

}  // namespace fgx01
