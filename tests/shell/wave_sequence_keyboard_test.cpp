/*
 * Tests the Wave Sequence window by keyboard and through the accessibility tree: access keys, the
 * way out of the step table, and the names a screen reader gets. Each test calls openByMenu()
 * first, which opens the window through the main menu, waits until it is active and puts the focus
 * into the table. Keys then go through press(), and most tests compare the table with the text
 * saved at opening, because a key meant for a menu or button must not end up in it. Menus and
 * clicks are waited for with a time limit, since their effect may come after the key returns.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QWindow>
#include <set>

#include "front_panel_fixture.h"
#include "keyboard_steps.h"
#include "shell/help_viewer.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// The Wave Sequence window as the menu makes it, active, with the keyboard focus in the step
// table; help starts are counted instead of launched.
class WaveSequenceKeys : public FrontPanelTest {
 protected:
  void SetUp() override {
    FrontPanelTest::SetUp();
    // Returning true reports a successful start, so the code that asked for help goes on as usual.
    setProcessStarter([this](const QString&, const QStringList&) {
      ++helpStarts;
      return true;
    });
  }

  void TearDown() override {
    FrontPanelTest::TearDown();
    // The starter holds a pointer to this test object and must not be left in place once the
    // object is gone.
    setProcessStarter({});
  }

  // Leaves sequence, the focus and table ready for the keys. The window must be active first,
  // because focus and shortcuts work only in the active window. A failed ASSERT ends this helper
  // but not the calling test.
  void openByMenu() {
    startConnected();
    controls.WaveSequence2->trigger();
    sequence = window->Form900;
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
    sequence->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == sequence; }, 2000));
    sequence->Memo1->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(sequence->Memo1->hasFocus());
    // Saved last, so later comparisons show only what the keys changed.
    table = sequence->Memo1->toPlainText();
  }

  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    pressKey(sequence, key, modifiers);
  }

  // Sends Escape to the popup on top, if there is one, and then insists that none is left, so an
  // open menu cannot swallow the keys of the next step.
  static void closeMenus() {
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 1000));
  }

  // Relies on File being the first entry of the menu bar.
  QMenu* fileMenu() const { return sequence->menuBar()->actions().constFirst()->menu(); }

  // Belongs to the main window and is null until openByMenu() has run.
  TForm900* sequence = nullptr;
  QString table;  // the step table as it was before the keys
  int helpStarts = 0;
};

// The window manager keeps a dialog-type window with a transient parent in front of that parent
// only (X marks a window transient only for such types): the help viewer, or any other program,
// may come in front of it. tests/app/window_stacking.py checks it under a real window manager.
TEST_F(WaveSequenceKeys, StaysInFrontOfTheMainWindowOnly) {
  openByMenu();
  EXPECT_FALSE(sequence->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The flags are checked on the widget and on its native window, since the window manager sees
  // only the second.
  EXPECT_FALSE(sequence->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(sequence->isWindow());
  EXPECT_EQ(sequence->windowType(), Qt::Dialog);
  EXPECT_FALSE(sequence->isModal());
  EXPECT_EQ(sequence->parentWidget(), window.get());
  // The transient parent is what ties the two windows together for the window manager; the
  // widget's parent alone is not what it looks at.
  EXPECT_EQ(sequence->windowHandle()->transientParent(), window->windowHandle());
}

TEST_F(WaveSequenceKeys, F10AndTheMenuAccessKeysOpenTheFileMenu) {
  openByMenu();
  const struct {
    const char* keys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {{"Alt+F", Qt::Key_F, Qt::AltModifier}, {"F10", Qt::Key_F10, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The menu of the round before may have moved the focus, and the test is about keys pressed
    // while the table has it.
    sequence->Memo1->setFocus(Qt::OtherFocusReason);
    press(c.key, c.modifiers);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return QApplication::activePopupWidget() == fileMenu(); }, 1000));
    closeMenus();
    EXPECT_EQ(sequence->Memo1->toPlainText(), table) << "nothing typed into the table";
  }
}

TEST_F(WaveSequenceKeys, AltHOpensTheHelpTopicAndTypesNothing) {
  openByMenu();
  // The spy counts the request and helpStarts counts the program start, so one key press must lead
  // to exactly one of each.
  QSignalSpy help(sequence, &TForm900::helpRequested);
  press(Qt::Key_H, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&help] { return help.count() == 1; }, 1000));
  EXPECT_EQ(helpStarts, 1);
  EXPECT_EQ(sequence->Memo1->toPlainText(), table);
}

// Keys that are no access key type nothing either; plain letters still do.
TEST_F(WaveSequenceKeys, AnAltKeyWithoutAControlTypesNothing) {
  openByMenu();
  // Puts the cursor behind the text, so the plain "g" typed at the end is simply appended.
  sequence->Memo1->moveCursor(QTextCursor::End);
  press(Qt::Key_G, Qt::AltModifier);
  press(Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(sequence->Memo1->toPlainText(), table);
  press(Qt::Key_G);
  EXPECT_EQ(sequence->Memo1->toPlainText(), table + "g");
}

// Shift with Tab can arrive either as Tab with the modifier or as Backtab, so both forms are tried
// with Ctrl. Only plain Tab types; the others move the focus forward to Button2 or back to
// CheckBox1.
TEST_F(WaveSequenceKeys, TabTypesTheSeparatorAndCtrlTabLeavesTheTable) {
  openByMenu();
  const struct {
    const char* keys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focus;  // where the focus goes; the table itself when the key types
  } cases[] = {
      {"Tab", Qt::Key_Tab, {}, sequence->Memo1},
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, sequence->Button2},
      {"Ctrl+Shift+Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, sequence->CheckBox1},
      {"Ctrl+Shift+Tab as Backtab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
       sequence->CheckBox1},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, sequence->CheckBox1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each round starts from "1", so a typed separator shows as "1" and a tab, and a key that only
    // moves the focus leaves "1" alone.
    sequence->Memo1->setPlainText(QStringLiteral("1"));
    sequence->Memo1->moveCursor(QTextCursor::End);
    sequence->Memo1->setFocus(Qt::OtherFocusReason);
    press(c.key, c.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), c.focus);
    // The expected focus also tells whether the key types: it does just where the focus stays in
    // the table.
    const bool types = c.focus == sequence->Memo1;
    EXPECT_EQ(sequence->Memo1->toPlainText(), types ? "1\t" : "1");
  }
}

TEST_F(WaveSequenceKeys, TheButtonAccessKeysPressTheButtons) {
  openByMenu();
  // Shown by hand, because the access key of a hidden button does nothing.
  sequence->Button4->show();
  // Next Step first, since Open... and Exit hide it; Run last, since it disables Open....
  const struct {
    Qt::Key key;
    QAbstractButton* button;
  } cases[] = {{Qt::Key_N, sequence->Button4},
               {Qt::Key_O, sequence->Button2},
               {Qt::Key_P, sequence->CheckBox1},
               {Qt::Key_E, sequence->Button3},
               {Qt::Key_R, sequence->Button1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->text().toStdString());
    // Watching starts before the key is pressed, so a click that comes at once is counted too.
    QSignalSpy clicked(c.button, &QAbstractButton::clicked);
    press(c.key, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&clicked] { return clicked.count() == 1; }, 1000));
  }
  EXPECT_TRUE(sequence->RepeatEnabled) << "Alt+P ticked Repeat";
  EXPECT_FALSE(sequence->StopRequested) << "Alt+R ran the sequence";
  EXPECT_FALSE(sequence->Button1->isEnabled());
  EXPECT_EQ(sequence->Memo1->toPlainText(), table);
}

// One access key each within the window, and one each within the File menu; the captions are
// otherwise the window's own.
TEST_F(WaveSequenceKeys, TheAccessKeysDifferAndTheCaptionsStay) {
  // The two scopes are kept apart because the same letter may serve in both: the window's keys and
  // those of an open menu are not in force together.
  openByMenu();
  const QList<QAction*> menus = sequence->menuBar()->actions();
  const struct {
    const char* scope;
    QStringList texts;
    QStringList captions;
  } scopes[] = {
      {"window",
       {menus[0]->text(), menus[1]->text(), sequence->Button2->text(), sequence->Button1->text(),
        sequence->Button3->text(), sequence->Button4->text(), sequence->CheckBox1->text()},
       {"File", "Help", "Open...", "Run", "Exit", "Next Step", "Repeat "}},
      {"File menu",
       {fileMenu()->actions()[0]->text(), fileMenu()->actions()[2]->text()},
       {"Save As...", "Exit"}},
  };
  for (const auto& s : scopes) {
    SCOPED_TRACE(s.scope);
    // Letters are stored in lower case, because access keys ignore case. insert() reports false
    // for a letter already there, which reveals a key used twice.
    std::set<QChar> keys;
    QStringList shown;
    for (const QString& text : s.texts) {
      SCOPED_TRACE(text.toStdString());
      // Exactly one marker per text; the letter after it is the access key. Taking the marker out
      // must give back the plain caption, including the blank at the end of "Repeat ".
      EXPECT_EQ(text.count(u'&'), 1);
      const qsizetype marker = text.indexOf(u'&');
      ASSERT_GE(marker, 0);
      ASSERT_LT(marker + 1, text.size());
      EXPECT_TRUE(keys.insert(text.at(marker + 1).toLower()).second) << "access key used twice";
      shown << QString(text).remove(u'&');
    }
    EXPECT_EQ(shown, s.captions);
  }
}

// Adds the node's own name, then those of everything below it; children without an interface are
// skipped.
void collectNames(QAccessibleInterface* node, QStringList& names) {
  names << node->text(QAccessible::Name);
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i)) collectNames(child, names);
  }
}

TEST_F(WaveSequenceKeys, AccessibleNamesCarryNoBlanksAtTheirEnds) {
  openByMenu();
  QStringList names;
  // The File menu is a popup of its own, so it is queried as a second root. The list's type is
  // spelled out because the two pointers have different types.
  for (QObject* root : std::initializer_list<QObject*>{sequence, fileMenu()}) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(root);
    ASSERT_NE(node, nullptr);
    collectNames(node, names);
  }
  for (const char* expected : {"Wave sequence steps", "Repeat", "Open...", "Run", "Exit",
                               "Next Step", "File", "Help", "Save As..."}) {
    EXPECT_TRUE(names.contains(expected)) << expected;
  }
  // The caption "Repeat " ends with a blank, so its accessible name has to be set apart from it to
  // pass.
  for (const QString& name : names) EXPECT_EQ(name, name.trimmed());
}

// Tab types in the table, so a user of the keyboard alone has to be told of Ctrl+Tab, by the
// screen reader and by the tooltip.
TEST_F(WaveSequenceKeys, TheTableTellsItsWayOut) {
  openByMenu();
  QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(sequence->Memo1);
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->text(QAccessible::Description).contains("Ctrl+Tab"));
  EXPECT_TRUE(sequence->Memo1->toolTip().contains("Ctrl+Tab"));
}

}  // namespace

}  // namespace fgx01
