#include "shell/window_placement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "front_panel_fixture.h"
#include "shell/settings_file.h"

namespace fgx01 {

namespace {

struct PlacementCase {
  const char* situation;
  qint64 left, top, width, height;
  QRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.situation;
}

const QList<QRect> kTwoScreens = {{0, 0, 1920, 1040}, {-1280, 0, 1280, 984}};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheWindowWholeOnAScreen) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(placeWindow(c.left, c.top, c.width, c.height, kTwoScreens), c.expected);
}

const PlacementCase kPlacementCases[] = {
    {"the first start", 21, 6, 452, 355, {21, 6, 452, 355}},
    {"on the screen left of the primary", -1000, 100, 452, 355, {-1000, 100, 452, 355}},
    {"half off the right edge", 1700, 100, 452, 355, {1468, 100, 452, 355}},
    {"corner only on screen", 3000, 2000, 452, 355, {1468, 685, 452, 355}},
    {"the largest integer", 2147483647, 2147483647, 452, 355, {1468, 685, 452, 355}},
    {"the smallest integer", -2147483648LL, -2147483648LL, 452, 355, {0, 0, 452, 355}},
    {"wider than any screen", 21, 6, 100000, 355, {0, 6, 1920, 355}},
    {"no size at all", 21, 6, 0, 0, {21, 6, 200, 150}},
    {"negative size", 21, 6, -500, -7, {21, 6, 200, 150}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::ValuesIn(kPlacementCases));

TEST(PlacementWithoutScreens, GivesASmallWindowAtTheOrigin) {
  EXPECT_EQ(placeWindow(5000, 5000, 452, 355, {}), QRect(0, 0, 200, 150));
}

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
  ini.close();

  start();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect shown = window->geometry();
  EXPECT_TRUE(screen.contains(QRect(window->pos(), window->size()))) << GetParam();
  EXPECT_GE(shown.width(), 200);
  EXPECT_GE(shown.height(), 150);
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

}  // namespace

}  // namespace fgx01
