#include "waveforms/laske.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/nearest.h"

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

// One pass over all preview entries for the given kind. On the sweep's first pass entry n reads
// source entry n, so the whole chirp is used.
void computePreview(WaveformTables& tables, WaveformKind kind, bool sweepFirstPass,
                    long double amplitude) {
  const SourceSamples& source = tables.SourceTable();
  const ReadIndices& reads = steppedReads();
  const auto g = [&](std::size_t n) { return source[sweepFirstPass ? n : reads[n]] / 258.0L; };
  PreviewEntries& preview = tables.PreviewTable();
  const long double q = amplitude / 10;
  // For these kinds an entry depends on nothing but the sample read, and the stepped reads
  // repeat every period, so a repeated read takes the entry computed for it one period earlier.
  const auto fill = [&](auto entryFor) {
    for (std::size_t n = 0; n < kTableEntries; ++n) {
      const bool repeated = !sweepFirstPass && n >= kPreviewSamplesPerPeriod &&
                            reads[n] == reads[n - kPreviewSamplesPerPeriod];
      preview[n] = repeated ? preview[n - kPreviewSamplesPerPeriod] : entryFor(g(n));
    }
  };
  switch (kind) {
    case WaveformKind::None:
      return;
    case WaveformKind::Sine:
    case WaveformKind::Sweep:
      fill([q](long double value) { return toEntry(value * q + 127 + 0.5L); });
      return;
    case WaveformKind::Square: {
      const std::int32_t high = toEntry(127 * q + 127 + 0.5L);
      const std::int32_t low = toEntry(127 - 127 * q + 0.5L);
      fill([high, low](long double value) { return value > 0 ? high : low; });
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
      // Stored upside down; the preview turns it back.
      fill([q](long double value) { return toEntry(127 - value * q + 0.5L); });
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
