#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <ostream>
#include <vector>

#include "preview/preview_curve.h"
#include "waveforms/laske.h"

namespace fgx01 {

// The preview at 1x, for every shape, a few amplitudes and offsets, against the pictures it gave
// before it learnt to draw at a display's pixel ratio: at 1x not one pixel may change.
namespace {

struct PreviewPicture {
  const char* file;
  WaveformKind kind;
  double volts;
  std::uint8_t offsetCode;
  std::int32_t skewPercent = 50;
  WaveformKind sweepBase = WaveformKind::Sine;
  bool outputOff = false;
};

void PrintTo(const PreviewPicture& c, std::ostream* out) {
  *out << c.file;
}

GeneratorState stateFor(const PreviewPicture& c) {
  GeneratorState state;
  state.waveformKind = c.kind;
  state.amplitudeSetting = c.volts;
  state.offsetCode = c.offsetCode;
  state.outputOff = c.outputOff;
  state.sweepBaseWaveform = c.sweepBase;
  state.sweepStartFrequency = 1000;
  state.sweepStopFrequency = 10000;
  return state;
}

// The picture Curve draws at laske's hook for this case, at a pixel ratio.
QImage drawnAt(const PreviewPicture& c, qreal devicePixelRatio) {
  WaveformTables tables;
  tables.ensureSine();
  tables.SkewPercent = c.skewPercent;
  const GeneratorState state = stateFor(c);
  QImage picture;
  LaskeHooks hooks;
  hooks.Curve = [&] { Curve(picture, tables, state, devicePixelRatio); };
  laske(tables, state, hooks);
  if (c.outputOff) Curve(picture, tables, state, devicePixelRatio);
  return picture;
}

QString fixturePath(const char* file) {
  return QStringLiteral(FGX01_PICTURES "/%1").arg(QString::fromLatin1(file));
}

const PreviewPicture kPictures[] = {
    {"preview-off.png", WaveformKind::Sine, 10, 127, 50, WaveformKind::Sine, true},
    {"preview-sine-10v.png", WaveformKind::Sine, 10, 127},
    {"preview-sine-5v-up.png", WaveformKind::Sine, 5, 254},
    {"preview-sine-half-volt-down.png", WaveformKind::Sine, 0.5, 0},
    {"preview-square-10v.png", WaveformKind::Square, 10, 127},
    {"preview-square-skew20-4v.png", WaveformKind::Square, 4, 60, 20},
    {"preview-triangle-10v.png", WaveformKind::Triangle, 10, 127},
    {"preview-triangle-3v-up.png", WaveformKind::Triangle, 3, 200},
    {"preview-sweep-sine.png", WaveformKind::Sweep, 8, 127},
    {"preview-sweep-square.png", WaveformKind::Sweep, 6, 100, 50, WaveformKind::Square},
    {"preview-library-10v.png", WaveformKind::Library, 10, 127},
    {"preview-library-7v-down.png", WaveformKind::Library, 7, 30},
};

class PreviewAtOneX : public ::testing::TestWithParam<PreviewPicture> {};

TEST_P(PreviewAtOneX, EqualsTheStoredPicturePixelForPixel) {
  const PreviewPicture& c = GetParam();
  const QImage drawn = drawnAt(c, 1);
  const QImage stored(fixturePath(c.file));
  ASSERT_FALSE(stored.isNull()) << "missing " << c.file;
  ASSERT_EQ(drawn.size(), stored.size());
  EXPECT_EQ(drawn.devicePixelRatio(), 1.0);
  for (int y = 0; y < stored.height(); ++y) {
    for (int x = 0; x < stored.width(); ++x) {
      ASSERT_EQ(drawn.pixel(x, y), stored.pixel(x, y)) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreviewAtOneX, ::testing::ValuesIn(kPictures));

const QRgb kBlueCurve = qRgb(0, 0, 255);

// The 1x pixel under the centre of a device pixel at a ratio. A logical pixel a spans the device
// pixels from a x ratio to (a + 1) x ratio, each rounded half up, so a centre on the boundary
// belongs to the earlier one.
int logicalOf(int device, qreal devicePixelRatio) {
  return static_cast<int>(std::ceil((device + 0.5) / devicePixelRatio)) - 1;
}

QPoint logicalPixel(int x, int y, qreal devicePixelRatio) {
  return {logicalOf(x, devicePixelRatio), logicalOf(y, devicePixelRatio)};
}

bool blueNear(const QImage& image, QPoint at, int reach) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (image.valid(p) && image.pixel(p) == kBlueCurve) return true;
    }
  }
  return false;
}

int bluePixels(const QImage& image) {
  int blue = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) blue += image.pixel(x, y) == kBlueCurve;
  }
  return blue;
}

struct RatioCase {
  PreviewPicture picture;
  qreal devicePixelRatio;
};

void PrintTo(const RatioCase& c, std::ostream* out) {
  *out << c.picture.file << " at " << c.devicePixelRatio;
}

class PreviewAtAHigherRatio : public ::testing::TestWithParam<RatioCase> {};

// The picture has the device's pixels; grid, frame and centre line cover the same logical pixels
// as at 1x, and the curve runs where it runs at 1x with the same logical width, in finer steps.
TEST_P(PreviewAtAHigherRatio, CoversTheSameLogicalPixelsInDevicePixels) {
  const qreal r = GetParam().devicePixelRatio;
  const PreviewPicture& c = GetParam().picture;
  const QImage grid(fixturePath("preview-off.png"));
  const QImage oneX(fixturePath(c.file));
  ASSERT_FALSE(grid.isNull());
  ASSERT_FALSE(oneX.isNull());
  const QImage drawn = drawnAt(c, r);
  ASSERT_EQ(drawn.size(),
            QSize(static_cast<int>(std::ceil(160 * r)), static_cast<int>(std::ceil(128 * r))));
  EXPECT_EQ(drawn.devicePixelRatio(), r);
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QPoint under = logicalPixel(x, y, r);
      if (drawn.pixel(x, y) == kBlueCurve) {
        ASSERT_TRUE(blueNear(oneX, under, 1)) << "blue far from the 1x curve at " << x << ", " << y;
      } else {
        ASSERT_EQ(drawn.pixel(x, y), grid.pixel(under)) << "at " << x << ", " << y;
      }
    }
  }
  for (int y = 0; y < oneX.height(); ++y) {
    for (int x = 0; x < oneX.width(); ++x) {
      if (oneX.pixel(x, y) != kBlueCurve) continue;
      const QPoint device(static_cast<int>(x * r), static_cast<int>(y * r));
      ASSERT_TRUE(blueNear(drawn, device, static_cast<int>(std::ceil(r))))
          << "1x curve missing at " << x << ", " << y;
    }
  }
  const double blueAtOneX = bluePixels(oneX);
  EXPECT_NEAR(bluePixels(drawn) / (r * r), blueAtOneX, blueAtOneX * 0.3) << "the same line width";
}

std::vector<RatioCase> ratioCases() {
  std::vector<RatioCase> cases;
  for (const qreal r : {1.5, 2.0}) {
    for (const PreviewPicture& picture : kPictures) cases.push_back({picture, r});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreviewAtAHigherRatio, ::testing::ValuesIn(ratioCases()));

// A 1x picture made larger has every 2 x 2 block of one colour; drawn at ratio 2, the slopes of a
// sine and a triangle are not.
TEST(PreviewAtRatioTwo, SlopesHaveDetailFinerThanALogicalPixel) {
  for (const PreviewPicture& c : {kPictures[1], kPictures[6]}) {
    const QImage drawn = drawnAt(c, 2);
    int mixed = 0;
    for (int y = 0; y < drawn.height(); y += 2) {
      for (int x = 0; x < drawn.width(); x += 2) {
        const QRgb corner = drawn.pixel(x, y);
        mixed += drawn.pixel(x + 1, y) != corner || drawn.pixel(x, y + 1) != corner ||
                 drawn.pixel(x + 1, y + 1) != corner;
      }
    }
    EXPECT_GT(mixed, 100) << c.file;
  }
}

}  // namespace

}  // namespace fgx01
