#include "preview/preview_curve.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/nearest.h"
#include "generator/generator_limits.h"

namespace fgx01 {

namespace {

constexpr int W = kPreviewWidth;
constexpr int H = kPreviewHeight;

int toPixel(long double x) {
  return static_cast<int>(
      nearestClamped(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int32_t entryAt(const PreviewEntries& table, long double position) {
  return table[static_cast<std::size_t>(
      nearestClamped(position, 0, static_cast<std::int64_t>(kTableEntries) - 1))];
}

using Mapping = int (*)(long double, long double, std::uint8_t);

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
  const long double step = period * 2 / W;
  std::vector<QPoint> points{{0, y(table[0], g, o)}};
  long double p = 0;
  for (int x = 0; x <= W; ++x) {
    points.emplace_back(x, y(entryAt(table, p), g, o));
    p = p + step;
    if (p > period) p = 0;
  }
  return points;
}

std::vector<QPoint> squareCurve(const WaveformTables& tables, long double g, std::uint8_t o) {
  const Span span = spanOf(tables.PreviewTable());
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

// The sweep's columns read 32000 entries on every drawing: with AVX2, where the processor has
// it, a quarter of the time.
#if defined(__x86_64__)
#define FGX01_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FGX01_VECTOR_CLONES
#endif

struct Extremes {
  std::int32_t top;
  std::int32_t bottom;
};

// The largest entry but at least 0, the smallest but at most 255.
FGX01_VECTOR_CLONES Extremes extremesOf(const std::int32_t* first, const std::int32_t* last) {
  std::int32_t top = 0;
  std::int32_t bottom = 255;
  for (; first != last; ++first) {
    top = std::max(top, *first);
    bottom = std::min(bottom, *first);
  }
  return {top, bottom};
}

// One column per pixel over the first 32000 entries: a column that crosses the centre
// alternates between its extremes, so a fast chirp shows as a band.
std::vector<QPoint> sweepEnvelope(const WaveformTables& tables, long double g, std::uint8_t o) {
  const PreviewEntries& table = tables.PreviewTable();
  const int n = toPixel(static_cast<long double>(kPeriodEntries) / W);
  std::vector<QPoint> points{{0, Y_inverted(table[0], g, o)}};
  std::size_t m = 1;
  for (int x = 0; x <= W; ++x) {
    // Column x reads the n + 1 entries from m on, any past 32000 as entry 32000 again, which
    // changes neither extreme; top starts at 0, bottom at 255.
    const std::size_t reads = static_cast<std::size_t>(n) + 1;
    const std::size_t end = std::min(m + reads, kPeriodEntries + 1);
    const auto [top, bottom] = extremesOf(table.data() + m, table.data() + end);
    m = std::min(m + reads, kPeriodEntries);
    // top >= bottom always holds, so a column either stays on one side or crosses the centre.
    std::int32_t k = 0;
    if ((top >= 127 && bottom >= 127) || (top < 127 && bottom < 127)) {
      k = toPixel((static_cast<long double>(top) + bottom) / 2);
    } else {
      k = x % 2 == 0 ? top : bottom;
    }
    points.emplace_back(x, Y_inverted(k, g, o));
  }
  return points;
}

// The grid, frame and centre line are lines of pen width 1, each of which covers one row or column
// of whole pixels and leaves out its end pixel; the lines at x = W and y = H fall outside. Filled
// as those pixels, they cover the same logical pixels at any pixel ratio, where a line of a pen
// would straddle the boundary between two rows.
void drawGrid(QPainter& painter) {
  const QColor grey(128, 128, 128);
  for (int i = 0; i < 8; ++i) painter.fillRect(0, i * (H / 8), W, 1, grey);
  for (int i = 0; i < 10; ++i) painter.fillRect(i * (W / 10), 0, 1, H, grey);
  painter.fillRect(W - 1, 0, 1, H, grey);
  painter.fillRect(0, H - 1, W, 1, grey);
  painter.fillRect(0, H / 2, W - 1, 1, QColor(Qt::black));
}

// White with the grid at a pixel ratio.
QImage drawnGrid(qreal devicePixelRatio) {
  QImage image(static_cast<int>(std::ceil(W * devicePixelRatio)),
               static_cast<int>(std::ceil(H * devicePixelRatio)), QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  drawGrid(painter);
  painter.end();
  return image;
}

// The grid at 1x, the ratio of most displays: the same on every drawing, so drawn once.
const QImage& gridAtOneX() {
  static const QImage picture = drawnGrid(1);
  return picture;
}

// Qt's scan converter keeps the crossings of each pixel row in a search tree which the outline
// of a stroke fills in order along the curve, so a zig-zag across the picture costs about the
// square of its crossings per row: milliseconds for the band of a six-decade chirp. Drawn as
// consecutive polylines that share their end vertices, each with little vertical travel, the
// rows stay short. Why the pixels stay the same is in docs/design-notes.md.
void drawPolylineInParts(QPainter& painter, const std::vector<QPoint>& points) {
  // Vertical travel per part: fewer, longer parts cost more in the tree, more parts more in the
  // painter's set-up for each call.
  constexpr int kTravelPerPart = 400;
  std::size_t first = 0;
  int travel = 0;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    travel += std::abs(points[i].y() - points[i - 1].y());
    if (travel >= kTravelPerPart) {
      painter.drawPolyline(&points[first], static_cast<int>(i - first + 1));
      first = i;
      travel = 0;
    }
  }
  painter.drawPolyline(&points[first], static_cast<int>(points.size() - first));
}

}  // namespace

long double previewGain(std::int32_t scaleCode) {
  const std::uint32_t shifted =
      scaleCode >= 0 && scaleCode < 32 ? 128u >> static_cast<std::uint32_t>(scaleCode) : 0u;
  return 2.0L / shifted;
}

int Y_sine(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (128 - v) - (offsetCode - kOffsetCodeZeroVolts)) / 255);
}

int Y_level(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (127 - v) - (offsetCode - kOffsetCodeZeroVolts)) / 255);
}

int Y_inverted(long double v, long double g, std::uint8_t offsetCode) {
  return toPixel(H / 2 + (H / 2) * (g * (v - 127) - (offsetCode - kOffsetCodeZeroVolts)) / 255);
}

std::vector<QPoint> previewPolyline(const WaveformTables& tables, const GeneratorState& state) {
  if (state.outputOff) return {};
  const long double g = previewGain(tables.PreviewScaleCode);
  const std::uint8_t o = state.offsetCode;
  WaveformKind shape = state.waveformKind;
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

void Curve(QImage& Image6, const WaveformTables& tables, const GeneratorState& state,
           qreal devicePixelRatio) {
  drawPreview(Image6, previewPolyline(tables, state), devicePixelRatio);
}

void drawPreview(QImage& Image6, const std::vector<QPoint>& curve, qreal devicePixelRatio) {
  const bool oneX = devicePixelRatio == 1;
  if (curve.empty()) {
    Image6 = oneX ? gridAtOneX() : drawnGrid(devicePixelRatio);
    return;
  }
  // The new picture is made before the old one is let go, which keeps the allocator from
  // handing the memory back to the system and asking for it again on every drawing.
  QImage picture = oneX ? gridAtOneX().copy() : drawnGrid(devicePixelRatio);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen blue(QColor(0, 0, 255));
  blue.setWidth(2);
  // A wide pen with round ends and joins, so the corners of the polyline stay closed. Its width
  // is in logical pixels, and its centre on the points as given: at 1x the two pixels it covers
  // lie on either side of them, at a higher ratio the same logical pixels in finer steps.
  blue.setCapStyle(Qt::RoundCap);
  blue.setJoinStyle(Qt::RoundJoin);
  painter.setPen(blue);
  drawPolylineInParts(painter, curve);
  painter.end();
  Image6 = std::move(picture);
}

}  // namespace fgx01
