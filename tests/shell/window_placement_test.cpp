/*
 * Checks which position and size a window gets from stored ones. The tables exercise placeWindow
 * and placeInside alone, with made-up screens and a fixed content size, so their expected
 * rectangles are plain arithmetic. The later tests run the real main window: an ini file is
 * written before start(), the shown geometry is compared with it, and what close() stored is read
 * back where that matters. There the content size comes from minimumSizeHint(), because the real
 * widgets decide it.
 */
#include "widgets/window_placement.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <functional>
#include <ostream>

#include "front_panel_fixture.h"
#include "settings/settings_file.h"

namespace fgx01 {

namespace {

// One call of placeWindow and its result. The four numbers are qint64, not int, so that a row can
// hold whatever integer a settings file may carry.
struct PlacementCase {
  const char* situation;
  qint64 left, top, width, height;
  QRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. A failing case then prints its situation instead of the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.situation;
}

// Available areas as x, y, width, height. The first ends at x = 1920 and y = 1040, which the
// expected corners below are computed from; the second lies at negative x, so a negative left
// alone does not mean off screen.
const QList<QRect> kTwoScreens = {{0, 0, 1920, 1040}, {-1280, 0, 1280, 984}};
// The smallest window that shows its content, as a window computes it from its widgets.
constexpr QSize kContent{430, 330};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheWindowWholeOnAScreenAndItsContentWhole) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeWindow(c.left, c.top, c.width, c.height, kContent, kTwoScreens), c.expected);
}

// The size is settled first, each dimension by itself: raised to the content, cut to the screen.
// Then the corner moves just far enough. Half off the right edge: 1700 + 452 = 2152 is past 1920,
// so left becomes 1920 - 452 = 1468 and top stays 100. For the shrunk window at the bottom right
// the raised size counts: 1920 - 430 = 1490 and 1040 - 330 = 710. A position far off both screens
// ends on the first one, even at the negative extreme.
const PlacementCase kPlacementCases[] = {
    {"the first start", 21, 6, 452, 355, {21, 6, 452, 355}},
    {"on the screen left of the primary", -1000, 100, 452, 355, {-1000, 100, 452, 355}},
    {"half off the right edge", 1700, 100, 452, 355, {1468, 100, 452, 355}},
    {"corner only on screen", 3000, 2000, 452, 355, {1468, 685, 452, 355}},
    {"the largest integer", 2147483647, 2147483647, 452, 355, {1468, 685, 452, 355}},
    {"the smallest integer", -2147483648LL, -2147483648LL, 452, 355, {0, 0, 452, 355}},
    {"wider than any screen", 21, 6, 100000, 355, {0, 6, 1920, 355}},
    {"exactly the content", 21, 6, 430, 330, {21, 6, 430, 330}},
    {"one pixel narrower than the content", 21, 6, 429, 400, {21, 6, 430, 400}},
    {"one pixel lower than the content", 21, 6, 500, 329, {21, 6, 500, 330}},
    {"the size a shrunk window stored", 21, 6, 200, 150, {21, 6, 430, 330}},
    {"shrunk at the bottom right corner", 1800, 1000, 200, 150, {1490, 710, 430, 330}},
    {"no size at all", 21, 6, 0, 0, {21, 6, 430, 330}},
    {"negative size", 21, 6, -500, -7, {21, 6, 430, 330}},
    {"the smallest integers as size", 21, 6, -2147483648LL, -2147483648LL, {21, 6, 430, 330}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::ValuesIn(kPlacementCases));

// With no screen to fit into, neither the stored corner nor the stored 452 x 355 is kept.
TEST(PlacementWithoutScreens, GivesTheContentSizeAtTheOrigin) {
  EXPECT_EQ(placeWindow(5000, 5000, 452, 355, kContent, {}), QRect(0, 0, 430, 330));
}

// A screen smaller than the content, as a small display at scale 2 has: the content stays whole,
// with the window's top-left corner on the screen.
TEST(PlacementOnASmallScreen, KeepsTheContentWithTheCornerOnTheScreen) {
  // Both dimensions are smaller than the 430 x 330 content, so the limits contradict each other
  // and the content wins over the screen.
  const QList<QRect> small = {{0, 0, 400, 300}};
  EXPECT_EQ(placeWindow(21, 6, 452, 355, kContent, small), QRect(0, 0, 430, 330));
  EXPECT_EQ(placeWindow(-50, -50, 200, 150, kContent, small), QRect(0, 0, 430, 330));
}

// One call of placeInside, which moves a frame but leaves its size alone: width and height are
// equal in frame and expected throughout the table.
struct InsideCase {
  const char* situation;
  QRect frame;
  QRect expected;
};

void PrintTo(const InsideCase& c, std::ostream* out) {
  *out << c.situation;
}

// A small screen, as a 800 x 600 display at scale 2 gives, beside a primary one at its left.
const QRect kSmallScreen{1920, 0, 400, 300};

class Inside : public ::testing::TestWithParam<InsideCase> {};

TEST_P(Inside, MovesTheFrameTheLeastIntoTheArea) {
  const InsideCase& c = GetParam();
  EXPECT_EQ(placeInside(c.frame, kSmallScreen), c.expected);
}

// The area spans x 1920 to 2320 and y 0 to 300. Past the right edge: left becomes 2320 - 200 =
// 2120. A frame too large in one direction is aligned to the left or top edge there, while the
// other direction is still handled normally: the 352 x 312 frame gets left 2320 - 352 = 1968 and
// top 0.
const InsideCase kInsideCases[] = {
    {"whole on it already", {2000, 50, 200, 150}, {2000, 50, 200, 150}},
    {"touching every edge", {1920, 0, 400, 300}, {1920, 0, 400, 300}},
    {"past the right edge", {2200, 50, 200, 150}, {2120, 50, 200, 150}},
    {"past the bottom edge", {2000, 200, 200, 150}, {2000, 150, 200, 150}},
    {"past the left and top edges", {1800, -40, 200, 150}, {1920, 0, 200, 150}},
    {"right of it and taller", {2440, 24, 352, 312}, {1968, 0, 352, 312}},
    {"wider than the area", {2100, 20, 500, 100}, {1920, 20, 500, 100}},
    {"taller than the area", {2000, 100, 100, 400}, {2000, 0, 100, 400}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Inside, ::testing::ValuesIn(kInsideCases));

// The stored geometry of a hand-edited or damaged file: the window comes up whole on the screen,
// and what was shown is what is stored at the close.
class StoredGeometry : public FrontPanelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoredGeometry, IsShownOnScreenAndStoredAsShown) {
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  QFile ini(folders.settings + "/FGX01.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(GetParam());
  // Closing flushes the text to disk before start() brings up the window that reads it.
  ini.close();

  start();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect shown = window->geometry();
  EXPECT_TRUE(screen.contains(QRect(window->pos(), window->size()))) << GetParam();
  EXPECT_GE(shown.width(), window->minimumSizeHint().width());
  EXPECT_GE(shown.height(), window->minimumSizeHint().height());
  // Taken while the window is still open, to compare with what the close stores.
  const QPoint corner = window->pos();
  window->close();

  SettingsFile stored((folders.settings + "/FGX01.ini").toStdString());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Left", -1), corner.x());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Top", -1), corner.y());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Width", -1), shown.width());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Height", -1), shown.height());
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoredGeometry,
    ::testing::Values("[ScopeMainForm]\nLeft=2147483647\nTop=6\nWidth=452\nHeight=355\n",
                      "[ScopeMainForm]\nLeft=21\nTop=6\nWidth=100000\nHeight=100000\n",
                      "[ScopeMainForm]\nLeft=21\nTop=6\nWidth=0\nHeight=0\n",
                      "[ScopeMainForm]\nLeft=3000\nTop=6\nWidth=452\nHeight=355\n"));

// Nothing of the panel is cut: every control inside the client area, every menu in the menu bar.
void expectContentWhole(TForm1& window) {
  const QWidget* client = window.centralWidget();
  const QRect controls = client->childrenRect();
  // QRect::right() is left + width - 1, the last column inside, hence the - 1 on the client's side
  // as well.
  EXPECT_LE(controls.right(), client->width() - 1);
  EXPECT_LE(controls.bottom(), client->height() - 1);
  const QMenuBar* bar = window.menuBar();
  for (QAction* menu : bar->actions()) {
    // A hidden menu takes no room in the bar and would fail the check below without being cut.
    if (!menu->isVisible()) continue;
    const QRect at = bar->actionGeometry(menu);
    EXPECT_TRUE(!at.isEmpty() && bar->rect().contains(at)) << menu->text().toStdString();
  }
}

struct StoredSizeCase {
  const char* situation;
  // The stored width and height for the window's smallest size m, and the size then shown, with
  // an empty size for the window's first size.
  std::function<QSize(QSize m)> stored;
  std::function<QSize(QSize m)> shown;
  // When this is set, stored is left null and must not be called.
  const char* text = nullptr;  // stored as this text instead, when given
};

void PrintTo(const StoredSizeCase& c, std::ostream* out) {
  *out << c.situation;
}

class StoredSize : public FrontPanelTest, public ::testing::WithParamInterface<StoredSizeCase> {
 protected:
  // Takes texts rather than numbers so that a case can store something that is no number. Opening
  // with WriteOnly truncates, so nothing of the file left by an earlier close remains.
  void writeIni(const QString& width, const QString& height) {
    ASSERT_TRUE(QDir().mkpath(folders.settings));
    QFile ini(folders.settings + "/FGX01.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[ScopeMainForm]\nLeft=0\nTop=0\nWidth=%1\nHeight=%2\n")
                  .arg(width, height)
                  .toLatin1());
  }
};

// Starts the window twice. The first run has no stored size and yields the content size m and the
// first size; the second shows what the case stored, computed from that m.
TEST_P(StoredSize, IsShownButNeverBelowTheContent) {
  const StoredSizeCase& c = GetParam();
  start();
  const QSize m = window->minimumSizeHint();
  const QSize first = window->size();
  // The close stores the window's own geometry, so writeIni() has to come after it or its values
  // would be overwritten.
  window->close();
  window.reset();
  EXPECT_GE(first.width(), m.width());
  EXPECT_GE(first.height(), m.height());

  if (c.text != nullptr) {
    writeIni(QString::fromLatin1(c.text), QString::fromLatin1(c.text));
  } else {
    const QSize stored = c.stored(m);
    writeIni(QString::number(stored.width()), QString::number(stored.height()));
  }
  start();
  // QSize() is -1 x -1 and so counts as empty: the unreadable texts expect the size of the first
  // run.
  const QSize expected = c.shown(m).isEmpty() ? first : c.shown(m);
  EXPECT_EQ(window->size(), expected) << "content " << m.width() << " x " << m.height();
  expectContentWhole(*window);
}

// Width and height are raised independently. If m were 430 x 330, one pixel narrower would store
// 429 x 350 and expect 430 x 350.
const StoredSizeCase kStoredSizes[] = {
    {"the size a shrunk window stored", [](QSize) { return QSize(200, 150); },
     [](QSize m) { return m; }},
    {"one pixel narrower", [](QSize m) { return m + QSize(-1, 20); },
     [](QSize m) { return m + QSize(0, 20); }},
    {"one pixel lower", [](QSize m) { return m + QSize(25, -1); },
     [](QSize m) { return m + QSize(25, 0); }},
    {"exactly the content", [](QSize m) { return m; }, [](QSize m) { return m; }},
    {"larger", [](QSize m) { return m + QSize(30, 20); },
     [](QSize m) { return m + QSize(30, 20); }},
    {"zero", [](QSize) { return QSize(0, 0); }, [](QSize m) { return m; }},
    {"negative", [](QSize) { return QSize(-400, -1); }, [](QSize m) { return m; }},
    {"not a number", nullptr, [](QSize) { return QSize(); }, "abc"},
    {"empty", nullptr, [](QSize) { return QSize(); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Sizes, StoredSize, ::testing::ValuesIn(kStoredSizes));

TEST_F(FrontPanelTest, TheWindowCannotBeMadeSmallerThanItsContent) {
  start();
  runStartupTicks();
  const QSize m = window->minimumSizeHint();
  // The menu bar and the controls below it, each at least as large as they need.
  EXPECT_GE(m.height(),
            window->menuBar()->height() + window->centralWidget()->childrenRect().bottom() + 1);
  EXPECT_GE(m.width(), window->centralWidget()->childrenRect().right() + 1);
  // QWidget::resize() is bounded by the minimum size, so the request for 200 x 150 ends at m.
  window->resize(200, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->size(), m);
  EXPECT_EQ(window->minimumSize(), m);
  expectContentWhole(*window);
  window->close();
  SettingsFile stored((folders.settings + "/FGX01.ini").toStdString());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Width", -1), m.width());
  EXPECT_EQ(stored.readInteger("ScopeMainForm", "Height", -1), m.height());
}

TEST_F(FrontPanelTest, FineTuneCannotBeMadeSmallerThanItsControls) {
  start();
  TForm8& fineTune = window->fineTune();
  fineTune.resize(100, 80);
  const QRect controls = fineTune.childrenRect();
  // Shows that the controls are laid out and reach beyond the requested width of 100; otherwise
  // the size check below could hold for a form with next to nothing in it.
  EXPECT_GT(controls.right(), 300);
  EXPECT_EQ(fineTune.size(), QSize(controls.right() + 1, controls.bottom() + 1));
}

}  // namespace

}  // namespace fgx01
