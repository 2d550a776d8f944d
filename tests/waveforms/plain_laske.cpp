#include "plain_laske.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "core/nearest.h"

namespace fgx01 {

namespace plain {

namespace {

constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;
constexpr std::size_t kPreviewSamplesPerPeriod = 8192;

std::int16_t toSample(long double x) {
  return static_cast<std::int16_t>(nearestClamped(x, -kSourceFullScale, kSourceFullScale));
}

std::int32_t toEntry(long double x) {
  return static_cast<std::int32_t>(nearestClamped(x, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

void run(const std::function<void()>& hook) {
  if (hook) hook();
}

// Preview entry n reads source entry nearest(s), s growing by 32000 / 8192 and wrapping at 32000.
void computePreview(WaveformTables& tables, WaveformKind kind, bool sweepFirstPass,
                    long double amplitude) {
  const SourceSamples& source = tables.SourceTable();
  PreviewEntries& preview = tables.PreviewTable();
  std::vector<std::size_t> reads(kTableEntries);
  const long double r = static_cast<long double>(kPeriodEntries) / kPreviewSamplesPerPeriod;
  long double s = 0;
  for (std::size_t n = 0; n < kTableEntries; ++n) {
    reads[n] = sweepFirstPass ? n
                              : static_cast<std::size_t>(nearestClamped(
                                    s, 0, static_cast<std::int64_t>(kTableEntries) - 1));
    s = s + r;
    if (nearest(s) >= kPeriodEntries) s = s - kPeriodEntries;
  }
  const long double q = amplitude / 10;
  for (std::size_t n = 0; n < kTableEntries; ++n) {
    const long double g = source[reads[n]] / 258.0L;
    switch (kind) {
      case WaveformKind::None:
        return;
      case WaveformKind::Sine:
      case WaveformKind::Sweep:
        preview[n] = toEntry(g * q + 127 + 0.5L);
        break;
      case WaveformKind::Square:
        preview[n] = g > 0 ? toEntry(127 * q + 127 + 0.5L) : toEntry(127 - 127 * q + 0.5L);
        break;
      case WaveformKind::Triangle:
        // Worked out below, it carries a sum from entry to entry.
        break;
      case WaveformKind::Library:
        preview[n] = toEntry(127 - g * q + 0.5L);
        break;
    }
  }
  if (kind != WaveformKind::Triangle) return;
  const long double limit = 512.0L / kPreviewSamplesPerPeriod;
  long double p = 128 - 127 * q;
  for (std::size_t n = 0; n < kTableEntries; ++n) {
    const long double value = source[reads[n]] / 258.0L;
    const long double limited = value < -limit ? -limit : (value > limit ? limit : value);
    p = p + q * limited;
    preview[n] = toEntry(p - 1);
    long double rounded = nearest(p);
    if (rounded > 255) {
      preview[n] = 255;
      p = p - q * limited;
      rounded = nearest(p);
    }
    if (rounded < 0) preview[n] = 0;
  }
}

}  // namespace

void sineCount(WaveformTables& tables) {
  for (std::size_t i = 0; i <= kPeriodEntries; ++i) {
    tables.SourceTable()[i] = toSample(
        std::sin(kTwoPi * static_cast<long double>(i) / kPeriodEntries) * kSourceFullScale);
  }
  tables.SineTableValid = true;
}

std::vector<long double> chirpFrequencies(double startFrequency, double stopFrequency) {
  const long double start = startFrequency;
  const long double stop = stopFrequency;
  const long double half = stop > start ? start / 2 : stop / 2;
  long double f = start / half;
  const long double step = (stop / half - start / half) / 65534;
  std::vector<long double> frequencies(kTableEntries);
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    frequencies[i] = f;
    f = f + step;
  }
  return frequencies;
}

long double scaledChirpSine(std::size_t i, long double f) {
  return std::sin(static_cast<long double>(i) * kTwoPi * f / 32767) * kSourceFullScale;
}

void sweepCount(WaveformTables& tables, double startFrequency, double stopFrequency) {
  const std::vector<long double> frequencies = chirpFrequencies(startFrequency, stopFrequency);
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    tables.SourceTable()[i] =
        static_cast<std::int16_t>(-toSample(scaledChirpSine(i, frequencies[i])));
  }
  tables.SineTableValid = false;
}

void laske(WaveformTables& tables, const GeneratorState& state, const LaskeHooks& hooks) {
  int pass = 0;
  do {
    const WaveformKind kind = state.waveformKind;
    if (kind == WaveformKind::Sweep) {
      if (pass == 0) {
        sweepCount(tables, state.sweepStartFrequency, state.sweepStopFrequency);
      } else {
        sineCount(tables);
      }
    }
    ++pass;
    if (kind == WaveformKind::Square && tables.SkewPercent != tables.LastSkewPercent) {
      tables.skew_count();
    }
    tables.LastSkewPercent = tables.SkewPercent;
    run(hooks.showImage9);
    tables.PreviewPeriodDivisor = 1;
    tables.PreviewSamplesPerPeriod = static_cast<std::int32_t>(kPreviewSamplesPerPeriod);
    tables.PreviousPreviewScaleCode = tables.PreviewScaleCode;
    tables.PreviewScaleCode = 7;
    computePreview(tables, kind, kind == WaveformKind::Sweep && pass == 1, state.amplitudeSetting);
    if (pass == 1) run(hooks.Curve);
    run(hooks.processEvents);
  } while (state.waveformKind == WaveformKind::Sweep && pass == 1);
  if (state.outputOff) {
    run(hooks.timer99);
  } else {
    run(hooks.timer77);
  }
  run(hooks.showImage5);
}

}  // namespace plain

}  // namespace fgx01
