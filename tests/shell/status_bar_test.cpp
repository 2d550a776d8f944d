/*
 * Checks that the connection state and the notices in the status bar stay readable at several font
 * sizes, and that screen readers get them in full. The tests bring the window into one of four
 * connection states through startIn() and then measure widgets or walk the accessibility tree. The
 * font belongs to the whole application, so the fixture saves it before each test and puts it back
 * afterwards. A test that wants another font must set it before the window starts.
 */
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QMenuBar>
#include <QStatusBar>

#include "front_panel_fixture.h"
#include "shell/status_notice.h"

namespace fgx01 {

namespace {

// Must be the node under which plugGenerator() offers the generator; the failing opens and the
// removal below refer to it by this path.
const char* const kGeneratorNode = "/dev/hidraw2";

// Disconnected means that the generator was there at the start and went away later, unlike
// NoGenerator, where there was none from the beginning.
enum class Connection { NoGenerator, Connected, NoAccess, Disconnected };

struct MenuFontCase {
  int points;
  Connection connection;
  const char* stateText;
};

void PrintTo(const MenuFontCase& c, std::ostream* out) {
  *out << c.points << " pt, " << c.stateText;
}

// The desktop's font is the application's: each case starts the window under its own size.
class StatusBarTest : public FrontPanelTest {
 protected:
  void SetUp() override {
    // The base comes first here and in TearDown(), so the font is changed back only after the base
    // has finished its own clearing up.
    FrontPanelTest::SetUp();
    desktopFont_ = QApplication::font();
  }
  void TearDown() override {
    FrontPanelTest::TearDown();
    QApplication::setFont(desktopFont_);
  }

  // The generator and the refusals must be in place before start(), since the start-up ticks look
  // for it. Refusing only one kind of access would leave the other to try, so NoAccess refuses
  // both writing and reading.
  void startIn(Connection connection) {
    if (connection != Connection::NoGenerator) plugGenerator();
    if (connection == Connection::NoAccess) {
      bus.failOpen(kGeneratorNode, HidAccess::Write, "Permission denied");
      bus.failOpen(kGeneratorNode, HidAccess::Read, "Permission denied");
    }
    start();
    runStartupTicks();
    if (connection == Connection::Disconnected) {
      // The interface is taken off the bus before the window hears of the removal, so a new search
      // at that moment finds nothing.
      bus.interfaces.clear();
      window->generatorInterfaceRemoved(kGeneratorNode);
    }
  }

 private:
  QFont desktopFont_;
};

class MenuBarAtDesktopFonts : public StatusBarTest,
                              public ::testing::WithParamInterface<MenuFontCase> {};

// The menus and the state text both grow with the font and share the window's width, so each size
// is tried with each text.
TEST_P(MenuBarAtDesktopFonts, ShowsEveryMenuBesideTheConnectionState) {
  const MenuFontCase& c = GetParam();
  QFont font = QApplication::font();
  font.setPointSize(c.points);
  QApplication::setFont(font);
  startIn(c.connection);
  // Lets the pending layout and paint events run, so the widths below are final.
  QTest::qWait(10);

  const QLabel* status = window->connectionStatus();
  EXPECT_EQ(status->text(), c.stateText);
  EXPECT_TRUE(status->isVisible());
  EXPECT_GE(status->width(), status->sizeHint().width()) << "the state is never cut";
  EXPECT_TRUE(window->statusBar()->rect().contains(status->geometry()));

  QMenuBar* bar = window->menuBar();
  QStringList shown;
  for (QAction* menu : bar->actions()) {
    // Two different faults are told apart: a menu moved to the overflow has no place at all, while
    // a cut one has a place that reaches over the bar's edge.
    const QRect place = bar->actionGeometry(menu);
    EXPECT_FALSE(place.isEmpty()) << menu->text().toStdString() << " went to the overflow";
    EXPECT_TRUE(bar->rect().contains(place)) << menu->text().toStdString() << " is cut";
    shown << menu->text();
  }
  EXPECT_EQ(shown, (QStringList{"&File", "&Options", "&Presets", "&Help"}));
  // This is the name Qt itself gives to the overflow button. It may be missing or merely hidden;
  // both mean that every menu fits.
  const auto* overflow = bar->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
  EXPECT_TRUE(overflow == nullptr || !overflow->isVisible()) << "no menu needs the overflow";
}

// Five sizes, 10 to 14 points, times four states make 20 cases.
std::vector<MenuFontCase> menuFontCases() {
  const std::pair<Connection, const char*> states[] = {
      {Connection::NoGenerator, "No generator (demonstration)"},
      {Connection::Connected, "FGX01 connected"},
      {Connection::NoAccess, "FGX01 found, no access"},
      {Connection::Disconnected, "FGX01 disconnected"}};
  std::vector<MenuFontCase> cases;
  for (int points = 10; points <= 14; ++points) {
    for (const auto& [connection, text] : states) cases.push_back({points, connection, text});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MenuBarAtDesktopFonts, ::testing::ValuesIn(menuFontCases()));

// The interface in the accessibility tree below root whose name is `name`, or null.
QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name) {
  // Searches depth first, the root included, and returns the first exact match. The null check
  // also covers children for which Qt returns no interface.
  if (root == nullptr) return nullptr;
  if (root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (QAccessibleInterface* found = findByName(root->child(i), name)) return found;
  }
  return nullptr;
}

TEST_F(StatusBarTest, TheStateIsInTheAccessibilityTreeWithItsDetails) {
  startIn(Connection::Connected);
  QAccessibleInterface* state =
      findByName(QAccessible::queryAccessibleInterface(window.get()), "FGX01 connected");
  ASSERT_NE(state, nullptr) << "a screen reader finds the state";
  EXPECT_EQ(state->role(), QAccessible::StaticText);
  ASSERT_NE(state->parent(), nullptr);
  EXPECT_EQ(state->parent()->role(), QAccessible::StatusBar);
  EXPECT_EQ(state->text(QAccessible::Description), "Connected at /dev/hidraw2.");

  bus.interfaces.clear();
  window->generatorInterfaceRemoved(kGeneratorNode);
  // The tree is searched again because the name itself is the state: the earlier text no longer
  // applies after the removal.
  EXPECT_NE(findByName(QAccessible::queryAccessibleInterface(window.get()), "FGX01 disconnected"),
            nullptr);
}

TEST_F(StatusBarTest, TheClientAreaKeepsItsPlacesAndIsNeverCut) {
  startIn(Connection::NoGenerator);
  const QWidget* client = window->centralWidget();
  // The group box must keep these coordinates with the status bar present, so the bar has to add
  // to the window's height and not push the controls about.
  EXPECT_EQ(controls.GroupBox3->geometry(), QRect(222, 8, 203, 277));
  EXPECT_GE(client->height(), client->sizeHint().height()) << "the status bar takes no room";
  EXPECT_GE(client->width(), client->sizeHint().width());
  // QRect::bottom() is the last row inside, not the one after it: an area of 100 rows from 0 ends
  // at 99, and a bar directly below starts at 100.
  EXPECT_GE(window->statusBar()->geometry().top(), client->geometry().bottom());
}

TEST_F(StatusBarTest, ALongNoticeIsCutOnScreenButWholeForScreenReadersAndNeverWidensTheWindow) {
  startIn(Connection::NoGenerator);
  const int width = window->width();
  // Forty times seven characters less the last blank gives 279, far more than the window can show.
  const QString text = QString("Notice ").repeated(40).trimmed();
  window->showNotice(text);
  StatusNotice* notice = window->statusNotice();
  EXPECT_EQ(window->width(), width);
  // The label is narrower than its text, which proves that the text is cut on screen; the checks
  // after it show that the notice, the tooltip and the accessible name still hold all of it.
  EXPECT_LT(notice->width(), notice->fontMetrics().horizontalAdvance(text));
  EXPECT_EQ(notice->notice(), text);
  EXPECT_EQ(notice->toolTip(), text);
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(notice);
  EXPECT_EQ(read->text(QAccessible::Name), text);
  ASSERT_NE(read->parent(), nullptr);
  EXPECT_EQ(read->parent()->role(), QAccessible::StatusBar);
}

}  // namespace

}  // namespace fgx01
