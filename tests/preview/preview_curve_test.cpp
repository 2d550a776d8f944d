/*
 * Checks the preview against values worked out by hand, from the vertical mappings and the gain up
 * to whole pictures. Tests of the plain shapes make a state with outputOn, fill the tables through
 * recompute and then look at the points of previewPolyline and at chosen pixels of the picture
 * from draw. Sweep tests write the preview table themselves, so that each column's entries are
 * known. The last two tests take their result inside the hook of laske, because laske goes on to
 * change the table afterwards.
 */
#include "preview/preview_curve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <ostream>
#include <vector>

#include "waveforms/laske.h"

namespace fgx01 {

namespace {

using ::testing::ElementsAre;

// qRgb sets full opacity, as pixel() reports for an image without alpha, so colours can be
// compared as whole values.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// The offset code stays at its default. The rows expected below are worked out for 127, the code
// that moves nothing.
GeneratorState outputOn(WaveformKind kind, double volts = 10) {
  GeneratorState state;
  state.waveformKind = kind;
  state.amplitudeSetting = volts;
  state.outputOff = false;
  return state;
}

// The tables as laske leaves them for this state.
void recompute(WaveformTables& tables, const GeneratorState& state) {
  if (state.waveformKind == WaveformKind::Sine || state.waveformKind == WaveformKind::Triangle ||
      state.waveformKind == WaveformKind::Library) {
    tables.ensureSine();
  }
  // The hooks are empty, so nothing is drawn here and the tests draw from the finished tables.
  laske(tables, state, {});
}

QImage draw(const WaveformTables& tables, const GeneratorState& state) {
  QImage image;
  Curve(image, tables, state);
  return image;
}

// Grey grid every 16 pixels, grey frame on the last column and row, black centre line on row 64
// from x = 0 to 158 (its end pixel is left to the frame).
QRgb gridPixel(int x, int y) {
  // Black is tested first because row 64 is also a grid row and the centre line lies over the
  // grid. At (159, 64) the grey frame shows.
  if (y == 64 && x <= 158) return kBlack;
  if (x % 16 == 0 || y % 16 == 0 || x == 159 || y == 127) return kGrey;
  return kWhite;
}

void expectGridOnly(const QImage& image) {
  // A failed ASSERT returns from this helper alone; the calling test carries on. The size comes
  // first so that the loops stay inside the image.
  ASSERT_EQ(image.width(), 160);
  ASSERT_EQ(image.height(), 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 160; ++x) {
      ASSERT_EQ(image.pixel(x, y), gridPixel(x, y)) << "at " << x << ", " << y;
    }
  }
}

// The colour must match exactly, so a blend of blue with the ground does not count as curve.
bool blueAt(const QImage& image, int x, int y) {
  return image.pixel(x, y) == kBlue;
}

// The mapping is a plain function pointer, so one test body serves all three mappings. The row
// names give the value before rounding.
struct MappingCase {
  const char* situation;
  int (*mapping)(long double, long double, std::uint8_t);
  long double v;
  std::uint8_t offsetCode;
  int expected;
};

void PrintTo(const MappingCase& c, std::ostream* out) {
  *out << c.situation;
}

class VerticalMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(VerticalMapping, HandValues) {
  const MappingCase& c = GetParam();
  // Gain 2 belongs to scale code 7.
  EXPECT_EQ(c.mapping(c.v, 2, c.offsetCode), c.expected);
}

// 64 + 64 * (2 * (128 - v) - (o - 127)) / 255 and its two siblings.
INSTANTIATE_TEST_SUITE_P(
    GainTwo, VerticalMapping,
    ::testing::Values(MappingCase{"sine top 254 -> 0.753", Y_sine, 254, 127, 1},
                      MappingCase{"sine bottom 0 -> 128.251", Y_sine, 0, 127, 128},
                      MappingCase{"sine zero line 128", Y_sine, 128, 127, 64},
                      MappingCase{"sine 5 V top 191 -> 32.376", Y_sine, 191, 127, 32},
                      MappingCase{"sine 5 V bottom 64 -> 96.125", Y_sine, 64, 127, 96},
                      MappingCase{"sine +2.5 V zero line -> 32.125", Y_sine, 128, 254, 32},
                      MappingCase{"sine +2.5 V 5 V top -> 0.502", Y_sine, 191, 254, 1},
                      MappingCase{"sine -2.5 V zero line -> 95.875", Y_sine, 128, 0, 96},
                      MappingCase{"level top 255 -> -0.251", Y_level, 255, 127, 0},
                      MappingCase{"level valley -2 -> 128.753", Y_level, -2, 127, 129},
                      MappingCase{"level 254 -> 0.251", Y_level, 254, 127, 0},
                      MappingCase{"level 0 -> 127.749", Y_level, 0, 127, 128},
                      MappingCase{"level zero line 127", Y_level, 127, 127, 64},
                      MappingCase{"inverted 0 -> 0.251", Y_inverted, 0, 127, 0},
                      MappingCase{"inverted 254 -> 127.749", Y_inverted, 254, 127, 128},
                      MappingCase{"inverted 128 -> 64.502", Y_inverted, 128, 127, 65},
                      MappingCase{"inverted +2.5 V 127 -> 32.125", Y_inverted, 127, 254, 32}));

// Exact comparison works here because these gains are powers of two, which floating point holds
// without error.
TEST(PreviewGain, FromScaleCode) {
  EXPECT_EQ(previewGain(7), 2.0L);
  EXPECT_EQ(previewGain(6), 1.0L);
  EXPECT_EQ(previewGain(0), 2.0L / 128);
}

TEST(PreviewGrid, OutputOffShowsGridFrameAndCentreLineOnly) {
  WaveformTables tables;
  GeneratorState state = outputOn(WaveformKind::Sine);
  recompute(tables, state);
  // The tables were filled for a visible sine first, so the empty picture can come from this
  // switch alone and not from missing data.
  state.outputOff = true;
  expectGridOnly(draw(tables, state));
  EXPECT_TRUE(previewPolyline(tables, state).empty());
}

TEST(PreviewGrid, NothingSelectedShowsGridOnly) {
  WaveformTables tables;
  tables.PreviewScaleCode = 7;
  // Entries of 200 at gain 2 would lie far below the centre line, at about row 101 in an inverted
  // curve, so a curve drawn by mistake would show.
  tables.PreviewTable().fill(200);
  expectGridOnly(draw(tables, outputOn(WaveformKind::None)));
}

TEST(PreviewGrid, StartPictureBeforeAnyRecomputation) {
  WaveformTables tables;
  GeneratorState state;
  expectGridOnly(draw(tables, state));
}

TEST(PreviewGrid, SineBeforeAnyRecomputationStaysInsideTheTable) {
  // The preview parameters are still zero: no period length is known yet.
  WaveformTables tables;
  tables.PreviewTable().fill(127);
  const std::vector<QPoint> points = previewPolyline(tables, outputOn(WaveformKind::Sine));
  // One start point and the columns 0 to 160 make 162 points. The rows are not checked, just that
  // the walk goes through to the end.
  ASSERT_EQ(points.size(), 162u);
  EXPECT_EQ(points.back().x(), 160);
}

TEST(PreviewGrid, PreviousPictureIsDiscarded) {
  WaveformTables tables;
  QImage image(10, 10, QImage::Format_RGB32);
  // The old picture is smaller and all blue; expectGridOnly would notice its size as well as any
  // pixel left from it.
  image.fill(kBlue);
  Curve(image, tables, GeneratorState{});
  expectGridOnly(image);
}

// The skew is left at its default of 50, so each period of 80 columns is high for its first 40.
TEST(PreviewSquare, FiftyPercentPolyline) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Square);
  recompute(tables, state);
  // hi = 254 -> y 0, lo = 0 -> y 128; a = nearest(0.5 * 160 / 2) = 40, h = 80.
  EXPECT_THAT(previewPolyline(tables, state),
              ElementsAre(QPoint(1, 128), QPoint(1, 0), QPoint(40, 0), QPoint(40, 128),
                          QPoint(80, 128), QPoint(80, 0), QPoint(120, 0), QPoint(120, 128),
                          QPoint(159, 128), QPoint(159, 0)));
}

TEST(PreviewSquare, FiftyPercentEdges) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Square);
  recompute(tables, state);
  const QImage image = draw(tables, state);
  // Both rows are crossed by every vertical edge. Row 64 also shows that the curve covers the
  // black centre line.
  for (const int x : {1, 40, 80, 120, 159}) {
    EXPECT_TRUE(blueAt(image, x, 64)) << "edge at " << x;
    EXPECT_TRUE(blueAt(image, x, 32)) << "edge at " << x;
  }
  for (const int x : {20, 60, 100, 140}) {
    EXPECT_EQ(image.pixel(x, 64), kBlack) << "no edge at " << x;
  }
  EXPECT_TRUE(blueAt(image, 20, 0));
  EXPECT_TRUE(blueAt(image, 100, 0));
  // The low level is at y 128, one below the last row. The pen is two pixels wide, so its upper
  // half still colours row 127.
  EXPECT_TRUE(blueAt(image, 60, 127));
  EXPECT_TRUE(blueAt(image, 140, 127));
  EXPECT_FALSE(blueAt(image, 60, 0));
  EXPECT_FALSE(blueAt(image, 20, 127));
}

TEST(PreviewSquare, TenPercentEdges) {
  WaveformTables tables;
  tables.SkewPercent = 10;
  const GeneratorState state = outputOn(WaveformKind::Square);
  recompute(tables, state);
  // a = nearest(0.1 * 160 / 2) = 8.
  EXPECT_THAT(
      previewPolyline(tables, state),
      ElementsAre(QPoint(1, 128), QPoint(1, 0), QPoint(8, 0), QPoint(8, 128), QPoint(80, 128),
                  QPoint(80, 0), QPoint(88, 0), QPoint(88, 128), QPoint(159, 128), QPoint(159, 0)));
  const QImage image = draw(tables, state);
  for (const int x : {1, 8, 80, 88, 159}) EXPECT_TRUE(blueAt(image, x, 64)) << "edge at " << x;
  // At 50 percent there are edges in these two columns; here they must have moved to 8 and 88.
  for (const int x : {40, 120}) EXPECT_EQ(image.pixel(x, 64), kBlack) << "no edge at " << x;
}

TEST(PreviewSine, TenVoltsTouchesTheTop) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Sine);
  recompute(tables, state);
  const std::vector<QPoint> points = previewPolyline(tables, state);
  ASSERT_EQ(points.size(), 162u);
  // Start, then one point per column: x = 20 reads entry 2048 (254), x = 60 entry 6144 (0).
  // After x = 80 (p = 8192 stays) p passes S and restarts at 0, so the second period is one
  // column later.
  EXPECT_EQ(points[0], QPoint(0, 64));
  EXPECT_EQ(points[1 + 20], QPoint(20, 1));
  EXPECT_EQ(points[1 + 60], QPoint(60, 128));
  EXPECT_EQ(points[1 + 80], QPoint(80, 64));
  EXPECT_EQ(points[1 + 81], QPoint(81, 64));
  // The second period starts at column 81, so its top comes at 81 + 20 = 101 and its bottom at 81
  // + 60 = 141, not at 100 and 140.
  EXPECT_EQ(points[1 + 101], QPoint(101, 1));
  EXPECT_EQ(points[1 + 141], QPoint(141, 128));
  EXPECT_EQ(points[1 + 160].x(), 160);
  const QImage image = draw(tables, state);
  EXPECT_TRUE(blueAt(image, 20, 1));
  // The point is at y 1, and the two pixel pen colours rows 0 and 1.
  EXPECT_TRUE(blueAt(image, 20, 0));
  EXPECT_TRUE(blueAt(image, 60, 127));
  EXPECT_TRUE(blueAt(image, 101, 1));
}

TEST(PreviewSine, FiveVoltsSpansHalfTheHeight) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Sine, 5);
  recompute(tables, state);
  const std::vector<QPoint> points = previewPolyline(tables, state);
  EXPECT_EQ(points[1 + 20], QPoint(20, 32));
  EXPECT_EQ(points[1 + 60], QPoint(60, 96));
  const QImage image = draw(tables, state);
  EXPECT_TRUE(blueAt(image, 20, 32));
  EXPECT_TRUE(blueAt(image, 60, 96));
  // The two rows next to each peak, 30 and 31 above and 97 and 98 below, are left unchecked to
  // leave room for the width of the pen.
  for (int y = 0; y < 30; ++y) EXPECT_FALSE(blueAt(image, 20, y)) << "row " << y;
  for (int y = 99; y < 128; ++y) EXPECT_FALSE(blueAt(image, 60, y)) << "row " << y;
}

TEST(PreviewOffset, PlusTwoAndAHalfVoltsLiftsAboutThirtyTwoPixels) {
  WaveformTables tables;
  GeneratorState state = outputOn(WaveformKind::Sine, 5);
  recompute(tables, state);
  const std::vector<QPoint> centred = previewPolyline(tables, state);
  // The offset is added when the points are made, so the tables need no second recomputation.
  state.offsetCode = 254;
  const std::vector<QPoint> lifted = previewPolyline(tables, state);
  ASSERT_EQ(centred.size(), lifted.size());
  // The offset adds -127 * 64 / 255 = -31.875 before rounding.
  for (std::size_t i = 0; i < centred.size(); ++i) {
    const int lift = centred[i].y() - lifted[i].y();
    // Both rows are rounded on their own, so a shift of 31.875 shows as 32 for some points and as
    // 31 for others. At column 60, 96.125 becomes 64.25, from 96 to 64.
    EXPECT_TRUE(lift == 31 || lift == 32) << "point " << i << " lifted by " << lift;
  }
  EXPECT_EQ(lifted[0], QPoint(0, 32));
  EXPECT_EQ(lifted[1 + 20], QPoint(20, 1));
  EXPECT_EQ(lifted[1 + 60], QPoint(60, 64));
  const QImage image = draw(tables, state);
  EXPECT_TRUE(blueAt(image, 60, 64));
  // This is where the bottom of the curve was before it was lifted.
  EXPECT_FALSE(blueAt(image, 60, 96));
}

// The points are not held inside the picture: a row of -31 stays in the polyline, and cutting it
// off is left to the painting.
TEST(PreviewOffset, TenVoltSineLeavesAtTheTop) {
  WaveformTables tables;
  GeneratorState state = outputOn(WaveformKind::Sine, 10);
  state.offsetCode = 254;
  recompute(tables, state);
  // 254 at +2.5 V: 64 + 64 * (-252 - 127) / 255 = -31.12.
  EXPECT_EQ(previewPolyline(tables, state)[1 + 20], QPoint(20, -31));
}

TEST(PreviewTriangle, ValleysBelowTheBottomEdge) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Triangle);
  recompute(tables, state);
  // lo = -2 -> y 129, hi = 255 -> y 0.
  EXPECT_THAT(previewPolyline(tables, state),
              ElementsAre(QPoint(0, 129), QPoint(40, 0), QPoint(80, 129), QPoint(120, 0),
                          QPoint(160, 129)));
  const QImage image = draw(tables, state);
  EXPECT_TRUE(blueAt(image, 40, 0));
  EXPECT_TRUE(blueAt(image, 120, 0));
  bool bottomRowReached = false;
  // The valley lies at y 129, below the picture, and the sloping lines reach row 127 somewhere
  // beside it. Which column is coloured depends on how the line is rasterised, so any of the five
  // will do.
  for (int x = 78; x <= 82; ++x) bottomRowReached = bottomRowReached || blueAt(image, x, 127);
  EXPECT_TRUE(bottomRowReached);
  EXPECT_FALSE(blueAt(image, 40, 127));
}

// Preview parameters as laske sets them, every entry the same.
void fillEntries(WaveformTables& tables, std::int32_t fill) {
  // Scale code 7 gives gain 2. The period of 8192 matters to shapes that walk the table; square,
  // triangle and sweep envelope do not use it.
  tables.PreviewScaleCode = 7;
  tables.PreviewSamplesPerPeriod = 8192;
  tables.PreviewPeriodDivisor = 1;
  tables.PreviewTable().fill(fill);
}

GeneratorState sweepOn(WaveformKind base) {
  GeneratorState state = outputOn(WaveformKind::Sweep);
  state.sweepBaseWaveform = base;
  return state;
}

TEST(PreviewSweep, SquareBaseDrawsASquare) {
  WaveformTables tables;
  fillEntries(tables, 60);
  // One entry is enough to set a level. The 60 in all the others lies between the two extremes and
  // has no effect on the shape.
  tables.PreviewTable()[5] = 200;
  tables.PreviewTable()[32767] = 10;
  // hi 200 -> 64 - 36.643 = 27.357, lo 10 -> 64 + 58.729 = 122.729; the last entry counts too.
  EXPECT_THAT(previewPolyline(tables, sweepOn(WaveformKind::Square)),
              ElementsAre(QPoint(1, 123), QPoint(1, 27), QPoint(40, 27), QPoint(40, 123),
                          QPoint(80, 123), QPoint(80, 27), QPoint(120, 27), QPoint(120, 123),
                          QPoint(159, 123), QPoint(159, 27)));
  const QImage image = draw(tables, sweepOn(WaveformKind::Square));
  EXPECT_TRUE(blueAt(image, 40, 64));
  EXPECT_TRUE(blueAt(image, 20, 27));
}

// The table is the same as for the square base, so the corners lie on the same rows 27 and 123 and
// just their columns differ.
TEST(PreviewSweep, TriangleBaseDrawsATriangle) {
  WaveformTables tables;
  fillEntries(tables, 60);
  tables.PreviewTable()[5] = 200;
  tables.PreviewTable()[32767] = 10;
  EXPECT_THAT(previewPolyline(tables, sweepOn(WaveformKind::Triangle)),
              ElementsAre(QPoint(0, 123), QPoint(40, 27), QPoint(80, 123), QPoint(120, 27),
                          QPoint(160, 123)));
  const QImage image = draw(tables, sweepOn(WaveformKind::Triangle));
  EXPECT_TRUE(blueAt(image, 40, 27));
  EXPECT_TRUE(blueAt(image, 80, 123));
}

TEST(PreviewSweep, SpanStartsAtTheZeroLine) {
  // Every entry 100: hi stays at its start value 127 (y 64), lo = 100 -> 64 + 13.553 = 77.553.
  WaveformTables tables;
  fillEntries(tables, 100);
  EXPECT_THAT(
      previewPolyline(tables, sweepOn(WaveformKind::Triangle)),
      ElementsAre(QPoint(0, 78), QPoint(40, 64), QPoint(80, 78), QPoint(120, 64), QPoint(160, 78)));
}

TEST(PreviewSweep, SineBaseDrawsTheEnvelope) {
  WaveformTables tables;
  fillEntries(tables, 127);
  auto& preview = tables.PreviewTable();
  // Entry 0 feeds the start point alone, since column 0 begins with entry 1.
  preview[0] = 30;
  for (std::size_t m = 1; m <= 201; ++m) preview[m] = 200;
  preview[32000] = 250;
  // Beyond 32000 nothing may be read.
  for (std::size_t m = 32001; m < kTableEntries; ++m) preview[m] = 0;
  const std::vector<QPoint> points = previewPolyline(tables, sweepOn(WaveformKind::Sine));
  ASSERT_EQ(points.size(), 162u);
  // Start: Y_inverted(30) = 64 - 48.69. Column x reads entries 1 + 201 x .. 201 + 201 x.
  EXPECT_EQ(points[0], QPoint(0, 15));
  // Column 0: all 200 -> 64 + 36.643.
  EXPECT_EQ(points[1 + 0], QPoint(0, 101));
  // Columns of 127 stay on the zero line.
  EXPECT_EQ(points[1 + 1], QPoint(1, 64));
  // Column 158 reads entries 31759 to 31959, so it ends before the 250 at 32000.
  EXPECT_EQ(points[1 + 158], QPoint(158, 64));
  // Column 159 reads 31960..32000 and then 32000 again: top 250, bottom 127,
  // k = nearest(188.5) = 188 -> 64 + 30.620.
  EXPECT_EQ(points[1 + 159], QPoint(159, 95));
  // Column 160 reads only entry 32000: 250 -> 64 + 61.741.
  EXPECT_EQ(points[1 + 160], QPoint(160, 126));
}

TEST(PreviewSweep, ColumnsCrossingTheCentreAlternate) {
  WaveformTables tables;
  fillEntries(tables, 0);
  // Any two neighbouring entries hold 254 and 0, so a column that reads 201 of them crosses the
  // centre. Column 160 reads just entry 32000, which holds 254, and as an even column it fits the
  // pattern without crossing.
  for (std::size_t m = 0; m < kTableEntries; m += 2) tables.PreviewTable()[m] = 254;
  const GeneratorState state = sweepOn(WaveformKind::Sine);
  const std::vector<QPoint> points = previewPolyline(tables, state);
  ASSERT_EQ(points.size(), 162u);
  // Even columns show their top 254 (y 128), odd ones their bottom 0 (y 0).
  for (int x = 0; x <= 160; ++x) {
    EXPECT_EQ(points[1 + x], QPoint(x, x % 2 == 0 ? 128 : 0)) << "column " << x;
  }
  const QImage image = draw(tables, state);
  for (int y = 0; y < 128; ++y) {
    bool filled = false;
    // The line between two columns runs from top to bottom at a slant, so a single column holds
    // part of the rows. Five neighbours together must cover all of them.
    for (int x = 48; x <= 52; ++x) filled = filled || blueAt(image, x, y);
    EXPECT_TRUE(filled) << "row " << y;
  }
}

TEST(PreviewLibrary, DrawnTheRightWayUp) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Library);
  recompute(tables, state);
  // The sine stored upside down: entry 2048 holds 0, entry 6144 holds 254.
  ASSERT_EQ(tables.PreviewTable()[2048], 0);
  const std::vector<QPoint> points = previewPolyline(tables, state);
  // An entry of 128 gives 64.502 here and rounds to 65, one row below the start of the sine, whose
  // mapping has its zero line at 128.
  EXPECT_EQ(points[0], QPoint(0, 65));
  EXPECT_EQ(points[1 + 20], QPoint(20, 0));
  EXPECT_EQ(points[1 + 60], QPoint(60, 128));
  const QImage image = draw(tables, state);
  EXPECT_TRUE(blueAt(image, 20, 0));
  // A curve drawn upside down would have its valley here and its peak in column 60.
  EXPECT_FALSE(blueAt(image, 20, 126));
  EXPECT_TRUE(blueAt(image, 60, 127));
  EXPECT_FALSE(blueAt(image, 60, 1));
}

TEST(PreviewColours, CurveIsBlueOverTheGrid) {
  WaveformTables tables;
  const GeneratorState state = outputOn(WaveformKind::Sine, 5);
  recompute(tables, state);
  const QImage image = draw(tables, state);
  int blue = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 160; ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Each pixel is either pure blue or just what the bare grid has there, which rules out
      // blended edges and a shifted grid.
      ASSERT_TRUE(pixel == kBlue || pixel == gridPixel(x, y)) << "at " << x << ", " << y;
      if (pixel == kBlue) ++blue;
    }
  }
  // The curve crosses all 160 columns and its pen is two pixels wide, so it must colour more than
  // one pixel per column.
  EXPECT_GT(blue, 160);
}

// One decade upwards, with the amplitude of 10 V and the offset that outputOn leaves.
GeneratorState chirpState(WaveformKind base) {
  GeneratorState state = sweepOn(base);
  state.sweepStartFrequency = 1000;
  state.sweepStopFrequency = 10000;
  return state;
}

TEST(PreviewFromLaske, SweepDrawnFromTheChirp) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = chirpState(WaveformKind::Sine);
  QImage image;
  std::vector<QPoint> drawn;
  int drawings = 0;
  LaskeHooks hooks;
  // Points and picture are taken here, while the table holds the chirp. The counter shows that the
  // two passes of laske lead to a single drawing.
  hooks.Curve = [&] {
    ++drawings;
    drawn = previewPolyline(tables, state);
    Curve(image, tables, state);
  };
  laske(tables, state, hooks);
  EXPECT_EQ(drawings, 1);
  ASSERT_EQ(image.size(), QSize(160, 128));
  ASSERT_EQ(drawn.size(), 162u);
  // Column 0 reads chirp entries 1..201, all negative (-13 first): preview entries 127
  // (nearest(127.45)) and below, so the column crosses the centre and shows its top, 127.
  EXPECT_EQ(drawn[1], QPoint(0, 64));
  // The sine left behind by the second pass would give column 0 entries of 128 and more.
  EXPECT_NE(previewPolyline(tables, state)[1], QPoint(0, 64));
}

TEST(PreviewFromLaske, SweepWithTriangleBaseSpansTheChirp) {
  WaveformTables tables;
  const GeneratorState state = chirpState(WaveformKind::Triangle);
  std::vector<QPoint> drawn;
  LaskeHooks hooks;
  // The points are stored at the hook because the second pass puts other contents into the table,
  // whose extremes would then set the corners.
  hooks.Curve = [&] { drawn = previewPolyline(tables, state); };
  laske(tables, state, hooks);
  // At 20 cycles per table the chirp still comes within 0.06 of +-32766 at its peaks, so its
  // preview spans 0..254 like a full sine.
  EXPECT_THAT(drawn, ElementsAre(QPoint(0, 128), QPoint(40, 0), QPoint(80, 128), QPoint(120, 0),
                                 QPoint(160, 128)));
}

}  // namespace

}  // namespace fgx01
