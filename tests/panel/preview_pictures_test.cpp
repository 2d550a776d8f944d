/*
 * Draws the preview of each listed case with the tables and hook of laske and holds it to a stored
 * picture, pixel for pixel. A row of kPictures becomes a GeneratorState through stateFor, drawnAt
 * runs the recomputation and draws, and the test loads the fixture named in the same row.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <ostream>

#include "panel/preview_curve.h"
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
  // The last three fields have defaults, so a row that needs a later one must also spell out those
  // before it, as the output-off row does.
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
QImage drawnAt(const PreviewPicture& c, qreal) {
  WaveformTables tables;
  tables.ensureSine();
  tables.SkewPercent = c.skewPercent;
  const GeneratorState state = stateFor(c);
  QImage picture;
  LaskeHooks hooks;
  // The picture is drawn while laske runs, because for a sweep the preview table holds other
  // contents once laske has returned.
  hooks.Curve = [&] { Curve(picture, tables, state); };
  laske(tables, state, hooks);
  // With the output off the picture is drawn directly, so this case does not depend on the hook
  // being called.
  if (c.outputOff) Curve(picture, tables, state);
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
  // QImage is null when the file is absent or unreadable.
  ASSERT_FALSE(stored.isNull()) << "missing " << c.file;
  ASSERT_EQ(drawn.size(), stored.size());
  EXPECT_EQ(drawn.devicePixelRatio(), 1.0);
  for (int y = 0; y < stored.height(); ++y) {
    for (int x = 0; x < stored.width(); ++x) {
      // pixel() gives plain colour values, so a stored file in another pixel format still
      // compares. ASSERT stops at the first difference.
      ASSERT_EQ(drawn.pixel(x, y), stored.pixel(x, y)) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreviewAtOneX, ::testing::ValuesIn(kPictures));

}  // namespace

}  // namespace fgx01
