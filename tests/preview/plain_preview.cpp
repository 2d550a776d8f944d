/*
 * Draws the 160 by 128 preview in the simplest way, as a reference for a faster drawing.
 * previewPolyline turns the tables and the state into points: sine and library curves walk the
 * table, square and triangle need just its extremes, and a sweep is condensed column by column.
 * Gain and offset enter through one of three vertical mappings chosen by shape. Curve then paints
 * a white ground, the grid and last these points in blue, so the curve covers the grid.
 */
#include "plain_preview.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/nearest.h"

namespace fgx01 {

namespace plain {

namespace {

constexpr int W = 160;
constexpr int H = 128;

// The value is rounded and held within the range of int before the cast, since casting a floating
// value outside that range is undefined.
int toPixel(long double x) {
  return static_cast<int>(
      nearestClamped(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Code 7 shifts 128 down to 1 and gives gain 2, code 6 gives 1 and code 0 gives 2 / 128. The range
// check comes first because a shift by a negative count or by 32 and more is undefined.
long double previewGain(std::int32_t scaleCode) {
  const std::uint32_t shifted =
      scaleCode >= 0 && scaleCode < 32 ? 128u >> static_cast<std::uint32_t>(scaleCode) : 0u;
  return 2.0L / shifted;
}

// Rows count downwards, so a larger v gives a smaller y. This mapping has its zero line at 128,
// Y_level at 127, and Y_inverted turns the sign round. All three subtract the offset alike, so a
// higher offset code lifts the curve in each.
int Y_sine(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (128 - v) - (offsetCode - 127)) / 255);
}

int Y_level(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (127 - v) - (offsetCode - 127)) / 255);
}

int Y_inverted(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (v - 127) - (offsetCode - 127)) / 255);
}

std::int32_t entryAt(const PreviewEntries& table, long double position) {
  return table[static_cast<std::size_t>(
      nearestClamped(position, 0, static_cast<std::int64_t>(kTableEntries) - 1))];
}

using Mapping = int (*)(long double, long double, std::uint8_t);

// Both extremes start at the zero line, so the span includes 127 even if the table never reaches
// it: entries that are all 200 give hi 200 and lo 127.
struct Span {
  std::int32_t hi = 127;
  std::int32_t lo = 127;
};

Span spanOf(const PreviewEntries& table) {
  Span span;
  for (const std::int32_t v : table) {
    if (v > span.hi) span.hi = v;
    if (v < span.lo) span.lo = v;
  }
  return span;
}

// Two periods across the width, one table read per column.
std::vector<QPoint> periodicCurve(const WaveformTables& tables, Mapping y, long double g,
                                  std::uint8_t o) {
  const PreviewEntries& table = tables.PreviewTable();
  const long double period = static_cast<long double>(tables.PreviewSamplesPerPeriod) /
                             static_cast<long double>(tables.PreviewPeriodDivisor);
  // A period of 8192 gives a step of 102.4 entries per column, so column 20 reads entry 2048.
  const long double step = period * 2 / W;
  std::vector<QPoint> points{{0, y(table[0], g, o)}};
  long double p = 0;
  for (int x = 0; x <= W; ++x) {
    points.emplace_back(x, y(entryAt(table, p), g, o));
    p = p + step;
    // The position goes back to 0 and drops the remainder. The test is strict, so a position equal
    // to the period is still read before the restart.
    if (p > period) p = 0;
  }
  return points;
}

std::vector<QPoint> squareCurve(const WaveformTables& tables, long double g, std::uint8_t o) {
  const Span span = spanOf(tables.PreviewTable());
  // The high part takes its share of half the width: a skew of 20 gives a = 16, and the second
  // period repeats it at 80 + 16 = 96.
  const int a = toPixel(tables.SkewPercent / 100.0L * W / 2);
  const int h = W / 2;
  const int high = Y_level(span.hi, g, o);
  const int low = Y_level(span.lo, g, o);
  return {{1, low},  {1, high},     {a, high},    {a, low},     {h, low},
          {h, high}, {a + h, high}, {a + h, low}, {W - 1, low}, {W - 1, high}};
}

std::vector<QPoint> triangleCurve(const WaveformTables& tables, long double g, std::uint8_t o) {
  const Span span = spanOf(tables.PreviewTable());
  const int high = Y_level(span.hi, g, o);
  const int low = Y_level(span.lo, g, o);
  return {{0, low}, {W / 4, high}, {W / 2, low}, {(3 * W) / 4, high}, {W, low}};
}

// One column per pixel over the first 32000 entries: a column that crosses the centre
// alternates between its extremes, so a fast chirp shows as a band.
std::vector<QPoint> sweepEnvelope(const WaveformTables& tables, long double g, std::uint8_t o) {
  const PreviewEntries& table = tables.PreviewTable();
  // 32000 / 160 gives n = 200, and the inclusive loop below reads 201 entries per column. The
  // columns together ask for more than there are, so m stops at kPeriodEntries and the last ones
  // read that entry again.
  const int n = toPixel(static_cast<long double>(kPeriodEntries) / W);
  std::vector<QPoint> points{{0, Y_inverted(table[0], g, o)}};
  std::size_t m = 1;
  for (int x = 0; x <= W; ++x) {
    std::int32_t top = 0;
    std::int32_t bottom = 255;
    for (int i = 0; i <= n; ++i) {
      const std::int32_t v = table[m];
      if (v >= top) top = v;
      if (v < bottom) bottom = v;
      m = std::min(m + 1, kPeriodEntries);
    }
    // top >= bottom always holds, so a column either stays on one side or crosses the centre.
    std::int32_t k = 0;
    // 127 counts as the upper side: a column from 100 to 127 crosses the centre, one from 127 to
    // 200 does not and gets its midpoint.
    if ((top >= 127 && bottom >= 127) || (top < 127 && bottom < 127)) {
      k = toPixel((static_cast<long double>(top) + bottom) / 2);
    } else {
      k = x % 2 == 0 ? top : bottom;
    }
    points.emplace_back(x, Y_inverted(k, g, o));
  }
  return points;
}

void drawGrid(QPainter& painter) {
  QPen grey(QColor(128, 128, 128));
  grey.setWidth(1);
  // Thin lines leave out their end pixel: the lines at x = W and y = H fall outside.
  grey.setCapStyle(Qt::FlatCap);
  painter.setPen(grey);
  for (int i = 0; i <= 8; ++i) painter.drawLine(0, i * (H / 8), W, i * (H / 8));
  for (int i = 0; i <= 10; ++i) painter.drawLine(i * (W / 10), 0, i * (W / 10), H);
  // The first corner is repeated because a polyline does not close itself.
  const QPoint frame[] = {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}, {0, 0}};
  painter.drawPolyline(frame, 5);
  QPen black(Qt::black);
  black.setWidth(1);
  black.setCapStyle(Qt::FlatCap);
  painter.setPen(black);
  painter.drawLine(0, H / 2, W - 1, H / 2);
}

}  // namespace

std::vector<QPoint> previewPolyline(const WaveformTables& tables, const GeneratorState& state) {
  if (state.outputOff) return {};
  const long double g = previewGain(tables.PreviewScaleCode);
  const std::uint8_t o = state.offsetCode;
  WaveformKind shape = state.waveformKind;
  // A sweep with one of these bases is drawn as that plain shape, with its levels taken from the
  // extremes of the sweep's table.
  if (shape == WaveformKind::Sweep && (state.sweepBaseWaveform == WaveformKind::Square ||
                                       state.sweepBaseWaveform == WaveformKind::Triangle)) {
    shape = state.sweepBaseWaveform;
  }
  switch (shape) {
    case WaveformKind::None:
      return {};
    case WaveformKind::Sine:
      return periodicCurve(tables, Y_sine, g, o);
    case WaveformKind::Library:
      return periodicCurve(tables, Y_inverted, g, o);
    case WaveformKind::Square:
      return squareCurve(tables, g, o);
    case WaveformKind::Triangle:
      return triangleCurve(tables, g, o);
    case WaveformKind::Sweep:
      return sweepEnvelope(tables, g, o);
  }
  return {};
}

void Curve(QImage& Image6, const WaveformTables& tables, const GeneratorState& state) {
  Image6 = QImage(W, H, QImage::Format_RGB32);
  // A new QImage has undefined contents, so it must be filled before anything is drawn on it.
  Image6.fill(Qt::white);
  QPainter painter(&Image6);
  painter.setRenderHint(QPainter::Antialiasing, false);
  drawGrid(painter);
  const std::vector<QPoint> curve = plain::previewPolyline(tables, state);
  // Output off or no shape leaves the bare grid.
  if (curve.empty()) return;
  QPen blue(QColor(0, 0, 255));
  blue.setWidth(2);
  // A wide pen with round ends and joins, so the corners of the polyline stay closed.
  blue.setCapStyle(Qt::RoundCap);
  blue.setJoinStyle(Qt::RoundJoin);
  painter.setPen(blue);
  painter.drawPolyline(curve.data(), static_cast<int>(curve.size()));
}

}  // namespace plain

}  // namespace fgx01
