/*
 * Checks the front panel as assistive technology meets it, through Qt's accessibility interfaces
 * for roles, names, states, values and actions. One fixture drives the same button sequence on two
 * fresh panels, once by mouse and once by accessible action, and compares the reports sent and the
 * state shown after each step. The other tests use the shared front panel fixture: they connect
 * first, then compare what the interfaces say with the widgets, or act through an interface and
 * look at the widgets and the reports. Sliders are read and set in hertz and volts rather than in
 * slider positions.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QMenu>
#include <functional>
#include <set>

#include "front_panel_fixture.h"
#include "shell/output_limits_window.h"
#include "support/qt_scratch_folder.h"
#include "windows/tform8.h"

namespace fgx01 {

namespace {

using RowButton = QToolButton* PanelControls::*;

// Pointers to members, not to widgets, because each run builds a new panel: `controls.*row` picks
// the same button out of whichever PanelControls is at hand.
constexpr RowButton kRowButtons[] = {
    &PanelControls::GrSpeedButton3,  &PanelControls::GrSpeedButton4,
    &PanelControls::GrSpeedButton5,  &PanelControls::GrSpeedButton6,
    &PanelControls::GrSpeedButton7,  &PanelControls::GrSpeedButton8,
    &PanelControls::GrSpeedButton9,  &PanelControls::GrSpeedButton10,
    &PanelControls::GrSpeedButton11, &PanelControls::GrSpeedButton12,
    &PanelControls::GrSpeedButton13, &PanelControls::GrSpeedButton14};
// The first eight of the row, which exclude one another: exactly one is pressed after each step.
// The remaining four are not bound by that count.
constexpr RowButton kRangeButtonsInRow[] = {
    &PanelControls::GrSpeedButton3, &PanelControls::GrSpeedButton4, &PanelControls::GrSpeedButton5,
    &PanelControls::GrSpeedButton6, &PanelControls::GrSpeedButton7, &PanelControls::GrSpeedButton8,
    &PanelControls::GrSpeedButton9, &PanelControls::GrSpeedButton10};

// The interface stays owned by Qt's accessibility cache, so callers must not delete it. EXPECT is
// used because gtest's ASSERT macros cannot leave a function that returns a value.
QAccessibleInterface* accessibleOf(QObject* object) {
  QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
  EXPECT_NE(found, nullptr);
  return found;
}

// What the panel shows and what the generator got after one step.
struct PanelAfterStep {
  // The bytes written during this step alone, in the order they were sent.
  std::vector<Bytes> reports;
  // One entry for each button, in the order of kRowButtons.
  std::vector<bool> pressed;
  // Read from Edit3 alone, which stands for the sweep fields.
  bool sweepFieldsEnabled;
  QString frequencyReadout;

  // Compares all the fields, so two steps are equal only if the same reports went out in the same
  // order and the panel shows the same.
  bool operator==(const PanelAfterStep&) const = default;
};

// One fresh front panel per run, over a bus of its own, driven step by step.
class AccessibleActionTest : public ::testing::Test {
 protected:
  // Runs the steps on a new panel and returns one record per step. Only `act` differs between a
  // mouse run and an accessible run, so a difference in the records comes from the way the button
  // was worked.
  std::vector<PanelAfterStep> drive(const std::vector<RowButton>& steps,
                                    const std::function<void(QToolButton*)>& act) {
    // Each run has its own settings folder, so nothing saved by one run can colour the next. The
    // locals are destroyed in reverse order: the window goes before the link, the link before the
    // bus, and the folder last.
    QtScratchFolder folder;
    RecordingHidBus bus;
    HidLink link{bus};
    // Put on the bus before the panel is built, so that the panel can find it from the start.
    bus.interfaces.push_back({"/dev/hidraw2", 0xfedc, 0x0e01});
    ProgramFolders folders;
    folders.program = folder.path() + "/";
    folders.settings = folder.path() + "/data/Brastel/FGX01";
    const std::unique_ptr<TForm1> window = buildFrontPanel(link, folders).window;
    const PanelControls controls(*window);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Calls the timer's handler directly instead of waiting for real time to pass. It stops once
    // the timer is no longer active, and the limit of three keeps a timer that stays active from
    // hanging the test.
    for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();

    std::vector<PanelAfterStep> after;
    for (RowButton step : steps) {
      // Drops the start-up traffic and the earlier steps' reports, so that each record holds only
      // its own.
      bus.writes.clear();
      act(controls.*step);
      // The values follow the order of the fields; the two empty lists are filled just below.
      PanelAfterStep shown{{}, {}, controls.Edit3->isEnabled(), controls.Image5->lastText()};
      for (const auto& write : bus.writes) shown.reports.push_back(write.bytes);
      for (RowButton button : kRowButtons) shown.pressed.push_back((controls.*button)->isChecked());
      after.push_back(shown);
      // Adds up the checked states as 0 or 1. The sum must stay 1 even when a step on another
      // button forces the range to change.
      int rangesPressed = 0;
      for (RowButton range : kRangeButtonsInRow) rangesPressed += (controls.*range)->isChecked();
      EXPECT_EQ(rangesPressed, 1);
    }
    window->close();
    return after;
  }

  // Made before any panel and destroyed after it, and shared by all the runs of a test.
  RecordingDialogs dialogs;
};

TEST_F(AccessibleActionTest, EveryActionOfARowButtonDoesWhatAClickDoes) {
  // The sequences include repeated presses, where a button that toggled itself off would give
  // itself away. Sine, 1 MHz, square matters for another reason: the square wave disables the 1
  // MHz range, so that range must be let go and another pressed in its stead.
  const std::vector<std::vector<RowButton>> sequences = {
      {&PanelControls::GrSpeedButton11},
      {&PanelControls::GrSpeedButton11, &PanelControls::GrSpeedButton11},
      {&PanelControls::GrSpeedButton12},
      {&PanelControls::GrSpeedButton11, &PanelControls::GrSpeedButton3},
      {&PanelControls::GrSpeedButton11, &PanelControls::GrSpeedButton3,
       &PanelControls::GrSpeedButton12},
      {&PanelControls::GrSpeedButton13, &PanelControls::GrSpeedButton3,
       &PanelControls::GrSpeedButton4, &PanelControls::GrSpeedButton6,
       &PanelControls::GrSpeedButton6},
      {&PanelControls::GrSpeedButton14},
      {&PanelControls::GrSpeedButton13, &PanelControls::GrSpeedButton14,
       &PanelControls::GrSpeedButton14},
      {&PanelControls::GrSpeedButton11, &PanelControls::GrSpeedButton14,
       &PanelControls::GrSpeedButton12},
  };
  for (const QString& action :
       {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
    for (std::size_t i = 0; i < sequences.size(); ++i) {
      SCOPED_TRACE(action.toStdString() + ", sequence " + std::to_string(i));
      // The mouse run is the yardstick; the accessible run must match it step for step.
      const std::vector<PanelAfterStep> clicked = drive(
          sequences[i], [](QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); });
      const std::vector<PanelAfterStep> acted = drive(sequences[i], [&action](QToolButton* button) {
        QAccessibleActionInterface* actions = accessibleOf(button)->actionInterface();
        // A failed ASSERT leaves only this lambda. drive() goes on and records the step without
        // the action, so the lists keep equal lengths.
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(action));
        actions->doAction(action);
      });
      ASSERT_EQ(acted.size(), clicked.size());
      for (std::size_t step = 0; step < acted.size(); ++step) {
        // Two empty lists would compare equal, so a click that sent nothing would make the
        // comparison below prove little.
        EXPECT_FALSE(clicked[step].reports.empty()) << "step " << step;
        EXPECT_EQ(acted[step], clicked[step]) << "step " << step;
      }
    }
  }
}

using AccessiblePanelTest = FrontPanelTest;

TEST_F(AccessiblePanelTest, RowButtonsReadAsRadioButtonsThatFollowThePanel) {
  startConnected();
  for (RowButton row : kRowButtons) {
    QToolButton* button = controls.*row;
    QAccessibleInterface* accessible = accessibleOf(button);
    EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << button->text().toStdString();
    EXPECT_EQ(accessible->text(QAccessible::Name), button->accessibleName());
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
    EXPECT_TRUE(accessible->state().checkable);
    // Compared with the button's own state rather than a fixed one, so the test does not depend on
    // which buttons are pressed at the start.
    EXPECT_EQ(accessible->state().checked, button->isChecked()) << button->text().toStdString();
  }
  EXPECT_EQ(accessibleOf(controls.GrSpeedButton11)->text(QAccessible::Name), "Sine");
  EXPECT_EQ(accessibleOf(controls.GrSpeedButton3)->text(QAccessible::Name), "1 MHz range");

  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton3);
  EXPECT_TRUE(accessibleOf(controls.GrSpeedButton11)->state().checked);
  EXPECT_TRUE(accessibleOf(controls.GrSpeedButton3)->state().checked);
  // Pressing the 1 MHz range must leave this other range reading as unchecked.
  EXPECT_FALSE(accessibleOf(controls.GrSpeedButton6)->state().checked);
}

// The 1 MHz range is disabled while the square wave is on: its action is gone and does nothing.
TEST_F(AccessiblePanelTest, ADisabledRowButtonsActionSendsNothing) {
  startConnected();
  click(controls.GrSpeedButton12);
  // Removes what the click on the square wave sent, so that any report found below comes from the
  // actions.
  bus.writes.clear();
  QAccessibleActionInterface* actions = accessibleOf(controls.GrSpeedButton3)->actionInterface();
  EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // A client may call an action it listed earlier, so a missing name is not enough: the call
  // itself must have no effect.
  actions->doAction(QAccessibleActionInterface::pressAction());
  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(controls.GrSpeedButton3->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked());
}

// Reads the whole text through the text interface. Without one it returns a marker, so the
// comparison fails with a readable message instead of a null pointer being used.
QString accessibleReadoutText(QWidget* readout) {
  QAccessibleTextInterface* text = accessibleOf(readout)->textInterface();
  if (text == nullptr) return QStringLiteral("(no text)");
  return text->text(0, text->characterCount());
}

TEST_F(AccessiblePanelTest, ReadoutsAreTextWithTheirShownValue) {
  startConnected();
  // The sine wave fixes the RMS figure expected below: 5.00 Vpp divided by 2 times the square root
  // of 2 is 1.77 V.
  click(controls.GrSpeedButton11);
  const struct {
    ImageWidget* readout;
    const char* name;
    const char* value;
  } cases[] = {{controls.Image5, "Frequency", "1000.00 Hz"},
               {controls.Image8, "Amplitude", "5.00 Vpp"},
               {controls.Image7, "Offset", "0.00 V"},
               {controls.Image2, "RMS amplitude", "1.77 V RMS"}};
  for (const auto& c : cases) {
    QAccessibleInterface* readout = accessibleOf(c.readout);
    EXPECT_EQ(readout->role(), QAccessible::StaticText) << c.name;
    EXPECT_EQ(readout->text(QAccessible::Name), c.name);
    EXPECT_EQ(accessibleReadoutText(c.readout), c.value);
    // The same string has to come from both the text interface and the Value text, as clients may
    // read either one.
    EXPECT_EQ(readout->text(QAccessible::Value), c.value);
  }
  // The number stays at 1000.00 and only the unit changes.
  click(controls.GrSpeedButton3);
  EXPECT_EQ(accessibleReadoutText(controls.Image5), "1000.00 kHz");
  // The preview is a picture, not a readout.
  EXPECT_EQ(accessibleOf(controls.Image6)->textInterface(), nullptr);
  EXPECT_NE(accessibleOf(controls.Image6)->role(), QAccessible::StaticText);
}

TEST_F(AccessiblePanelTest, AReadoutsPressOpensItsEntryAsAClickDoes) {
  startConnected();
  const struct {
    ImageWidget* readout;
    QLineEdit* entry;
    // The entry holds the bare number: the readout 1000.00 Hz opens as 1000, and 5.00 Vpp as 5.00.
    const char* text;
  } cases[] = {{controls.Image5, controls.Edit1, "1000"},
               {controls.Image8, controls.Edit7, "5.00"},
               {controls.Image7, controls.Edit6, "0.00"}};
  for (const auto& c : cases) {
    // Hidden beforehand, so its being visible afterwards is due to the press.
    ASSERT_FALSE(c.entry->isVisible());
    QAccessibleActionInterface* actions = accessibleOf(c.readout)->actionInterface();
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(c.entry->isVisible()) << c.text;
    EXPECT_EQ(c.entry->text(), c.text);
  }
  EXPECT_TRUE(reports().empty()) << "opening an entry sends nothing";
}

TEST_F(AccessiblePanelTest, SlidersReadAndTakeHertzAndVolts) {
  startConnected();
  click(controls.GrSpeedButton11);
  // Fetches the interface anew for each reading, so no check relies on a pointer kept across a
  // change of range.
  const auto value = [](QSlider* slider) {
    QAccessibleValueInterface* reading = accessibleOf(slider)->valueInterface();
    EXPECT_NE(reading, nullptr);
    return reading;
  };
  const struct {
    QSlider* slider;
    // In the units of the readout, not in slider positions.
    double current, minimum, maximum;
    const char* text;
  } start[] = {{controls.TrackBar4, 1000, 100, 1000, "1000.00 Hz"},
               {controls.TrackBar7, 5, 0.2, 10, "5.00 Vpp"},
               {controls.TrackBar6, 0, -2.5, 2.5, "0.00 V"}};
  for (const auto& c : start) {
    EXPECT_DOUBLE_EQ(value(c.slider)->currentValue().toDouble(), c.current) << c.text;
    EXPECT_DOUBLE_EQ(value(c.slider)->minimumValue().toDouble(), c.minimum) << c.text;
    EXPECT_DOUBLE_EQ(value(c.slider)->maximumValue().toDouble(), c.maximum) << c.text;
    EXPECT_EQ(accessibleOf(c.slider)->text(QAccessible::Value), c.text);
  }

  // The amplitude slider's position 20 is 8 V; the offset slider's top, code 254, is 2.5 V.
  controls.TrackBar7->setValue(20);
  EXPECT_DOUBLE_EQ(value(controls.TrackBar7)->currentValue().toDouble(), 8.0);
  EXPECT_EQ(accessibleOf(controls.TrackBar7)->text(QAccessible::Value), "8.00 Vpp");
  // This slider runs downwards: position 1 is the largest offset, and position 255, used further
  // down, the smallest.
  controls.TrackBar6->setValue(1);
  EXPECT_DOUBLE_EQ(value(controls.TrackBar6)->currentValue().toDouble(), 2.5);

  // In the 1 MHz range the frequency slider spans 100 kHz to 1 MHz in steps of 10 kHz.
  click(controls.GrSpeedButton3);
  // The slider stays at its top when the range changes, so what read as 1000 Hz is now 1 MHz.
  EXPECT_DOUBLE_EQ(value(controls.TrackBar4)->currentValue().toDouble(), 1e6);
  EXPECT_DOUBLE_EQ(value(controls.TrackBar4)->minimumValue().toDouble(), 1e5);
  EXPECT_DOUBLE_EQ(value(controls.TrackBar4)->minimumStepSize().toDouble(), 1e4);

  // A value set from outside moves the slider as a drag does.
  const struct {
    QSlider* slider;
    double value;
    // Positions count down from the largest value. For the frequency, (1000 - 550) / 10 kHz gives
    // 45; for the amplitude, steps of 0.1 V from 10 V give (10 - 3) / 0.1 = 70.
    int position;
  } set[] = {{controls.TrackBar4, 550e3, 45},
             {controls.TrackBar7, 3.0, 70},
             {controls.TrackBar6, -2.5, 255}};
  for (const auto& c : set) {
    value(c.slider)->setCurrentValue(c.value);
    EXPECT_EQ(c.slider->value(), c.position) << c.value;
    EXPECT_DOUBLE_EQ(value(c.slider)->currentValue().toDouble(), c.value);
  }
  // The readout must follow too, which shows that the change went through the panel and not just
  // the slider.
  EXPECT_EQ(accessibleReadoutText(controls.Image5), "550.00 kHz");
}

TEST_F(AccessiblePanelTest, NamesHaveNoBlanksAtTheirEndsAndTheApplyButtonsSayWhatTheyApply) {
  startConnected();
  TForm8& fineTune = window->fineTune();
  std::vector<QAccessibleInterface*> named;
  for (QWidget* shown :
       std::initializer_list<QWidget*>{window.get(), &fineTune, &window->outputLimitsWindow()}) {
    // findChildren goes down through all levels, so nested controls are covered without being
    // listed.
    for (QWidget* child : shown->findChildren<QWidget*>()) {
      named.push_back(accessibleOf(child));
      // A menu's items, among them "1: Dark gray", whose caption keeps the system's blank.
      if (qobject_cast<QMenu*>(child) == nullptr) continue;
      QAccessibleInterface* menu = accessibleOf(child);
      // Menu items are actions, not widgets, so findChildren misses them; they are reached through
      // the menu's accessible children.
      for (int i = 0; i < menu->childCount(); ++i) named.push_back(menu->child(i));
    }
  }
  for (QAccessibleInterface* control : named) {
    const QString name = control->text(QAccessible::Name);
    // An empty name passes as well, so widgets without a name do not fail here.
    EXPECT_EQ(name, name.trimmed()) << name.toStdString();
  }

  // A set keeps equal names once, so a size of 3 shows that the three names differ. Were two
  // alike, a listener could not tell which setting a button applies.
  std::set<QString> applyNames;
  for (QPushButton* apply : {fineTune.Button1, fineTune.sButton1, fineTune.Button2}) {
    const QString name = accessibleOf(apply)->text(QAccessible::Name);
    EXPECT_TRUE(name.startsWith(QStringLiteral("Apply "))) << name.toStdString();
    applyNames.insert(name);
  }
  EXPECT_EQ(applyNames.size(), 3u);
}

// The first skin's caption keeps its trailing blank on screen; the item is read without it, and
// reads and acts as every other item of the menu does.
TEST_F(AccessiblePanelTest, TheFirstSkinItemIsReadWithoutItsBlankAndActsAsAClickDoes) {
  startConnected();
  QAction* first = controls.SkinItems[0];
  // The ampersand marks the shortcut letter and is not part of the name read out; the blank at the
  // end is kept in the caption only.
  EXPECT_EQ(first->text(), "&1: Dark gray ");
  QAccessibleInterface* menu = accessibleOf(controls.Skins);
  // One child for each item: the specially read first item must neither add an entry nor hide one.
  ASSERT_EQ(menu->childCount(), static_cast<int>(controls.SkinItems.size()));
  QAccessibleInterface* item = menu->child(0);
  ASSERT_NE(item, nullptr);
  // The item must lead back to its action, its index and its menu, or a client walking the tree
  // would lose its place.
  EXPECT_EQ(item->object(), first);
  EXPECT_EQ(menu->indexOfChild(item), 0);
  EXPECT_EQ(item->parent(), menu);
  EXPECT_EQ(item->text(QAccessible::Name), "1: Dark gray");
  EXPECT_EQ(item->role(), QAccessible::MenuItem);
  EXPECT_EQ(menu->child(1)->text(QAccessible::Name), "2: Dark brown");

  // Chooses the third skin first, so that the first item is unchecked and pressing it has a
  // visible effect. The list counts from 0 and the skins from 1, so index 2 is skin 3.
  controls.SkinItems[2]->trigger();
  ASSERT_EQ(window->skinNumber(), 3);
  EXPECT_TRUE(item->state().checkable);
  EXPECT_FALSE(item->state().checked);
  ASSERT_NE(item->actionInterface(), nullptr);
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(window->skinNumber(), 1);
  // Asked of the same interface as before the press, so the state has to be read live from the
  // action and not stored.
  EXPECT_TRUE(item->state().checked);
}

}  // namespace

}  // namespace fgx01
