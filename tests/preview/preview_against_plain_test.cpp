/*
 * Runs the fast recomputation and drawing beside the plain ones and demands the same points and
 * the same pixels. The sweep and kind tests build a GeneratorState and pass it to
 * expectSamePicture, which gives each side its own tables, draws inside the Curve hook and
 * compares after both runs of laske. The random envelopes and the replaced picture use one set of
 * tables for both drawings, so there a difference can come from the drawing alone.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "../waveforms/plain_laske.h"
#include "plain_preview.h"
#include "preview/preview_curve.h"
#include "waveforms/laske.h"

namespace fgx01 {

// The picture is the output: every pixel must come out as the plain drawing in
// plain_preview.cpp has it, from the tables the plain recomputation makes.
namespace {

::testing::AssertionResult samePixels(const QImage& fast, const QImage& plainImage) {
  // Sizes must agree before the loops read both images at the same coordinates. The format is
  // compared as well because pixel() converts to a common colour value and would hide a
  // difference.
  if (fast.size() != plainImage.size() || fast.format() != plainImage.format()) {
    return ::testing::AssertionFailure() << "size or format differs";
  }
  int differing = 0;
  QPoint first;
  for (int y = 0; y < fast.height(); ++y) {
    for (int x = 0; x < fast.width(); ++x) {
      if (fast.pixel(x, y) != plainImage.pixel(x, y)) {
        // Rows are scanned from the top, so this is the uppermost differing pixel, and the
        // leftmost in its row.
        if (differing == 0) first = QPoint(x, y);
        ++differing;
      }
    }
  }
  // Two null images also end up here as equal. expectSamePicture rules this out by asserting that
  // both sides drew.
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at " << first.x() << ", " << first.y();
}

// What one side produced at its hook; drawings counts the calls, so a hook that is skipped or
// called twice shows up.
struct Drawn {
  QImage image;
  std::vector<QPoint> polyline;
  int drawings = 0;
};

// laske with the fast code and Curve at its hook, against the plain ones.
void expectSamePicture(const GeneratorState& state) {
  auto fastTables = std::make_unique<WaveformTables>();
  auto plainTables = std::make_unique<WaveformTables>();
  // Each side prepares its sine with its own routine before laske, so the comparison covers that
  // step too.
  fastTables->sine_count();
  plain::sineCount(*plainTables);
  Drawn fast;
  Drawn plainDrawn;
  LaskeHooks fastHooks;
  // Picture and points are taken in the same call, while the preview table still holds what was
  // drawn. After laske returns, a sweep's table has other contents.
  fastHooks.Curve = [&] {
    Curve(fast.image, *fastTables, state);
    fast.polyline = previewPolyline(*fastTables, state);
    ++fast.drawings;
  };
  LaskeHooks plainHooks;
  plainHooks.Curve = [&] {
    plain::Curve(plainDrawn.image, *plainTables, state);
    plainDrawn.polyline = plain::previewPolyline(*plainTables, state);
    ++plainDrawn.drawings;
  };
  laske(*fastTables, state, fastHooks);
  plain::laske(*plainTables, state, plainHooks);
  ASSERT_EQ(fast.drawings, 1);
  ASSERT_EQ(plainDrawn.drawings, 1);
  // The points are compared apart from the pixels: this tells a wrong curve from wrong painting,
  // and it also covers points outside the picture, which leave no pixels.
  EXPECT_EQ(fast.polyline, plainDrawn.polyline);
  EXPECT_TRUE(samePixels(fast.image, plainDrawn.image));
}

struct SweepPicture {
  const char* situation;
  double start;
  double stop;
  double volts;
  std::uint8_t offsetCode;
  WaveformKind base;
};

// The same pair of frequencies appears with several settings, so volts and offset are printed too.
// The cast makes the offset print as a number, as a std::uint8_t would go out as a character.
void PrintTo(const SweepPicture& c, std::ostream* out) {
  *out << c.situation << ", " << c.volts << " V, offset " << static_cast<int>(c.offsetCode);
}

class SweepPictureAgainstPlain : public ::testing::TestWithParam<SweepPicture> {};

TEST_P(SweepPictureAgainstPlain, EveryPixel) {
  const SweepPicture& c = GetParam();
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.sweepBaseWaveform = c.base;
  state.amplitudeSetting = c.volts;
  state.offsetCode = c.offsetCode;
  state.outputOff = false;
  state.sweepStartFrequency = c.start;
  state.sweepStopFrequency = c.stop;
  expectSamePicture(state);
}

std::vector<SweepPicture> sweepPictures() {
  struct Ends {
    const char* situation;
    double start;
    double stop;
  };
  const Ends ends[] = {
      {"up one decade", 1000, 10000},
      {"down one decade", 10000, 1000},
      {"1 Hz to 1 MHz", 1, 1000000},
      {"1 MHz to 1 Hz", 1000000, 1},
      {"1 to 2", 1, 2},
      {"2 to 1", 2, 1},
      {"999999 to 1000000", 999999, 1000000},
      {"equal ends", 440, 440},
      {"fractional up", 0.37, 1234.567},
      {"fractional down", 98765.4321, 12.5},
      {"1 Hz to 100 Hz", 1, 100},
      {"1 Hz to 10 Hz", 1, 10},
      {"1 Hz to 30 Hz", 1, 30},
      {"three decades from 7", 7, 7000},
  };
  std::vector<SweepPicture> pictures;
  // Each pair of frequencies is drawn centred at two amplitudes and once small and raised: code
  // 200 lies 73 above 127 and lifts the curve by 73 * 64 / 255 = 18.3 pixels.
  for (const Ends& e : ends) {
    pictures.push_back({e.situation, e.start, e.stop, 10, 127, WaveformKind::Sine});
    pictures.push_back({e.situation, e.start, e.stop, 7.5, 127, WaveformKind::Sine});
    pictures.push_back({e.situation, e.start, e.stop, 2.5, 200, WaveformKind::Sine});
  }
  // Partly above and below the picture, and beyond full scale.
  pictures.push_back({"1 Hz to 1 MHz", 1, 1000000, 10, 254, WaveformKind::Sine});
  // Code 0 lowers the curve by 127 * 64 / 255 = 31.9 pixels, as much as 254 lifts it.
  pictures.push_back({"1 Hz to 1 MHz", 1, 1000000, 10, 0, WaveformKind::Sine});
  pictures.push_back({"1 Hz to 100 Hz", 1, 100, 25, 127, WaveformKind::Sine});
  pictures.push_back({"up one decade", 1000, 10000, 0, 127, WaveformKind::Sine});
  // With a square or triangle base the chirp supplies just the two levels, so these rows test the
  // corner shapes and not the envelope.
  pictures.push_back({"up one decade", 1000, 10000, 7.5, 127, WaveformKind::Square});
  pictures.push_back({"1 Hz to 1 MHz", 1, 1000000, 7.5, 127, WaveformKind::Triangle});
  // Tall shapes whose long vertical travel the drawing splits, also beyond the picture.
  pictures.push_back({"up one decade", 1000, 10000, 25, 127, WaveformKind::Square});
  pictures.push_back({"down one decade", 10000, 1000, 25, 0, WaveformKind::Triangle});
  pictures.push_back({"1 Hz to 1 MHz", 1, 1000000, 25, 254, WaveformKind::Sine});
  pictures.push_back({"1 MHz to 1 Hz", 1000000, 1, 25, 0, WaveformKind::Sine});
  return pictures;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepPictureAgainstPlain, ::testing::ValuesIn(sweepPictures()));

struct KindPicture {
  const char* situation;
  WaveformKind kind;
  double volts;
  std::uint8_t offsetCode;
  bool outputOff;
};

void PrintTo(const KindPicture& c, std::ostream* out) {
  *out << c.situation;
}

class KindPictureAgainstPlain : public ::testing::TestWithParam<KindPicture> {};

// The sweep fields keep their defaults here. expectSamePicture wants exactly one drawing even with
// the output off or nothing selected; both polylines are then empty and the grids are compared.
TEST_P(KindPictureAgainstPlain, EveryPixel) {
  const KindPicture& c = GetParam();
  GeneratorState state;
  state.waveformKind = c.kind;
  state.amplitudeSetting = c.volts;
  state.offsetCode = c.offsetCode;
  state.outputOff = c.outputOff;
  expectSamePicture(state);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindPictureAgainstPlain,
    ::testing::Values(KindPicture{"sine 10 V", WaveformKind::Sine, 10, 127, false},
                      KindPicture{"sine 5 V lifted", WaveformKind::Sine, 5, 254, false},
                      KindPicture{"sine 25 V", WaveformKind::Sine, 25, 127, false},
                      KindPicture{"library 10 V", WaveformKind::Library, 10, 127, false},
                      KindPicture{"square 10 V", WaveformKind::Square, 10, 127, false},
                      KindPicture{"square 25 V", WaveformKind::Square, 25, 127, false},
                      KindPicture{"triangle 25 V lowered", WaveformKind::Triangle, 25, 0, false},
                      KindPicture{"library 25 V lifted", WaveformKind::Library, 25, 254, false},
                      KindPicture{"triangle 7.5 V", WaveformKind::Triangle, 7.5, 60, false},
                      KindPicture{"sine, output off", WaveformKind::Sine, 10, 127, true},
                      KindPicture{"nothing selected", WaveformKind::None, 10, 127, false}));

// Preview tables no chirp makes: random entries, so that nearly every column crosses the
// centre, and random offsets and gains. Drawn from the same table by both.
class RandomEnvelopeAgainstPlain : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomEnvelopeAgainstPlain, EveryPixel) {
  // The seed fixes the whole case. The order of the draws below belongs to it: moving or adding
  // one changes the values drawn after it for every seed.
  std::mt19937 random(GetParam());
  auto tables = std::make_unique<WaveformTables>();
  tables->PreviewSamplesPerPeriod = 8192;
  tables->PreviewPeriodDivisor = 1;
  // Codes 5, 6 and 7 give the gains 0.5, 1 and 2.
  tables->PreviewScaleCode = std::uniform_int_distribution<int>(5, 7)(random);
  // With a centre from 0 to 254 and a spread of up to 300, entries can run from -300 to 554, well
  // outside the 0 to 255 from which the envelope starts its search for extremes.
  const int spread = std::uniform_int_distribution<int>(1, 300)(random);
  std::uniform_int_distribution<int> around(-spread, spread);
  const int centre = std::uniform_int_distribution<int>(0, 254)(random);
  for (std::int32_t& entry : tables->PreviewTable()) entry = centre + around(random);
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.outputOff = false;
  // The standard distribution is not defined for std::uint8_t, so the value is drawn as int and
  // then narrowed.
  state.offsetCode = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
  QImage fast;
  QImage plainImage;
  Curve(fast, *tables, state);
  plain::Curve(plainImage, *tables, state);
  EXPECT_EQ(previewPolyline(*tables, state), plain::previewPolyline(*tables, state));
  EXPECT_TRUE(samePixels(fast, plainImage));
}

// The end of Range is left out, so the seeds are 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEnvelopeAgainstPlain, ::testing::Range(1u, 41u));

// A picture handed in is replaced whole, whatever it held, as the plain drawing does.
TEST(CurveAgainstPlain, PictureHandedInIsReplaced) {
  auto tables = std::make_unique<WaveformTables>();
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.outputOff = false;
  state.sweepStartFrequency = 1;
  state.sweepStopFrequency = 1000000;
  // No hook is set; both drawings below use the tables as laske leaves them.
  laske(*tables, state, {});
  // Size, format and colour all differ from the preview, so anything kept from this picture would
  // fail the comparison.
  QImage fast(10, 10, QImage::Format_ARGB32);
  fast.fill(Qt::red);
  QImage plainImage;
  Curve(fast, *tables, state);
  plain::Curve(plainImage, *tables, state);
  EXPECT_TRUE(samePixels(fast, plainImage));
  // Drawing again into the same picture changes nothing.
  const QImage before = fast.copy();
  // The copy taken above has its own pixels, so it still shows the first drawing even if the
  // second one writes into the same memory.
  Curve(fast, *tables, state);
  EXPECT_TRUE(samePixels(fast, before));
}

}  // namespace

}  // namespace fgx01
