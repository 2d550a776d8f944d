#include "waveforms/laske.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/nearest.h"
#include "generator/generator_limits.h"

namespace fgx01 {

namespace {

constexpr std::size_t kPreviewSamplesPerPeriod = 8192;

void run(const std::function<void()>& hook) {
  if (hook) hook();
}

std::int32_t toEntry(long double x) {
  return static_cast<std::int32_t>(nearestClamped(x, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

using ReadIndices = std::array<std::uint16_t, kTableEntries>;

// Preview entry n reads SourceTable at nearest(s), s growing by 32000 / 8192 = 3.90625 and
// wrapping at 32000, so only entries 0..31999 are read. The sequence is the same on every pass
// and is worked out once.
const ReadIndices& steppedReads() {
  static const auto reads = [] {
    ReadIndices indices{};
    const long double r = static_cast<long double>(kPeriodEntries) / kPreviewSamplesPerPeriod;
    long double s = 0;
    for (std::size_t n = 0; n < kTableEntries; ++n) {
      indices[n] = static_cast<std::uint16_t>(
          nearestClamped(s, 0, static_cast<std::int64_t>(kTableEntries) - 1));
      s = s + r;
      if (nearest(s) >= kPeriodEntries) s = s - kPeriodEntries;
    }
    return indices;
  }();
  return reads;
}

// Preview entry of a sample v: nearest(v / 258 * q + 127.5) for the sine and the chirp and
// nearest(127 - v / 258 * q + 0.5) for library data (stored upside down), each step rounded to
// long double. The long double expression, kept for the entries that need it.
std::int32_t exactEntry(std::int16_t sample, long double q, bool upsideDown) {
  const long double value = sample / 258.0L;
  return upsideDown ? toEntry(127 - value * q + 0.5L) : toEntry(value * q + 127 + 0.5L);
}

// The same entries for count samples, worked out in double where that cannot change them. For
// |x| <= 2^20 the double x = 127.5 +- v * (q / 258) is within 2^-29 of the long double value (q
// in double, the quotient, the product and the sum each round by at most 2^-53 of their size,
// the four long double steps by 2^-64), so an x more than kEntryMargin from a rounding boundary
// rounds the same way; the others, NaN and larger ones take exactEntry().
void entriesOf(const std::int16_t* samples, std::size_t count, long double q, bool upsideDown,
               std::int32_t* entries) {
  constexpr double kEntryMargin = 0x1p-20;
  constexpr double kEntryLimit = 0x1p20;
  constexpr double kRoundDouble = 0x1.8p52;
  // Marks an entry for exactEntry(); the double path gives no entry beyond 2^20.
  constexpr std::int32_t kRedo = std::numeric_limits<std::int32_t>::min();
  const double w = static_cast<double>(q) / 258;
  const double sign = upsideDown ? -1 : 1;
  for (std::size_t j = 0; j < count; ++j) {
    const double x = 127.5 + sign * (samples[j] * w);
    const double nearest = (x + kRoundDouble) - kRoundDouble;
    const bool clear = std::fabs(x - nearest) < 0.5 - kEntryMargin && std::fabs(x) <= kEntryLimit;
    const double entry = clear ? nearest : 0.0;
    entries[j] = clear ? static_cast<std::int32_t>(entry) : kRedo;
  }
  for (std::size_t j = 0; j < count; ++j) {
    if (entries[j] == kRedo) entries[j] = exactEntry(samples[j], q, upsideDown);
  }
}

// One pass over all preview entries for the given kind. On the sweep's first pass entry n reads
// source entry n, so the whole chirp is used.
void computePreview(WaveformTables& tables, WaveformKind kind, bool sweepFirstPass,
                    long double amplitude) {
  const SourceSamples& source = tables.SourceTable();
  const ReadIndices& reads = steppedReads();
  const auto g = [&](std::size_t n) { return source[sweepFirstPass ? n : reads[n]] / 258.0L; };
  PreviewEntries& preview = tables.PreviewTable();
  const long double q = amplitude / kAmplitudeFullScaleVolts;
  // For these kinds an entry depends on nothing but the sample read, and the stepped reads
  // repeat every period, so the first period is worked out and a repeated read takes the entry
  // computed for it one period earlier.
  const auto fill = [&](auto entriesFor) {
    if (sweepFirstPass) {
      entriesFor(source.data(), kTableEntries, preview.data());
      return;
    }
    std::array<std::int16_t, kPreviewSamplesPerPeriod> firstPeriod;
    for (std::size_t n = 0; n < kPreviewSamplesPerPeriod; ++n) firstPeriod[n] = source[reads[n]];
    entriesFor(firstPeriod.data(), kPreviewSamplesPerPeriod, preview.data());
    for (std::size_t n = kPreviewSamplesPerPeriod; n < kTableEntries; ++n) {
      if (reads[n] == reads[n - kPreviewSamplesPerPeriod]) {
        preview[n] = preview[n - kPreviewSamplesPerPeriod];
      } else {
        entriesFor(&source[reads[n]], 1, &preview[n]);
      }
    }
  };
  const auto levels = [&](bool upsideDown) {
    return [&q, upsideDown](const std::int16_t* samples, std::size_t count, std::int32_t* entries) {
      entriesOf(samples, count, q, upsideDown, entries);
    };
  };
  switch (kind) {
    case WaveformKind::None:
      return;
    case WaveformKind::Sine:
    case WaveformKind::Sweep:
      fill(levels(false));
      return;
    case WaveformKind::Square: {
      const std::int32_t high = toEntry(127 * q + 127 + 0.5L);
      const std::int32_t low = toEntry(127 - 127 * q + 0.5L);
      // v / 258 > 0 exactly when v > 0.
      fill([high, low](const std::int16_t* samples, std::size_t count, std::int32_t* entries) {
        for (std::size_t j = 0; j < count; ++j) entries[j] = samples[j] > 0 ? high : low;
      });
      return;
    }
    case WaveformKind::Triangle: {
      // Integrating the clamped sign of the sine; a step that would lead above 255 is taken back.
      const long double limit = 512.0L / kPreviewSamplesPerPeriod;
      long double p = 128 - 127 * q;
      for (std::size_t n = 0; n < kTableEntries; ++n) {
        const long double value = g(n);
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
      return;
    }
    case WaveformKind::Library:
      fill(levels(true));
      return;
  }
}

}  // namespace

void laske(WaveformTables& tables, const GeneratorState& state, const LaskeHooks& hooks) {
  int pass = 0;
  do {
    const WaveformKind kind = state.waveformKind;
    if (kind == WaveformKind::Sweep) {
      if (pass == 0) {
        tables.sweep_count(state.sweepStartFrequency, state.sweepStopFrequency);
      } else {
        tables.sine_count();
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

}  // namespace fgx01
