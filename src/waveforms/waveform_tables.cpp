#include "waveforms/waveform_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/nearest.h"

namespace {

constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

std::int16_t toSample(long double x) {
  return static_cast<std::int16_t>(nearestClamped(x, -kSourceFullScale, kSourceFullScale));
}

// The sine never changes, so it is computed once per process and copied on every request.
const std::array<std::int16_t, kPeriodEntries + 1>& sinePeriod() {
  static const auto period = [] {
    std::array<std::int16_t, kPeriodEntries + 1> entries{};
    for (std::size_t i = 0; i <= kPeriodEntries; ++i) {
      entries[i] = toSample(std::sin(kTwoPi * static_cast<long double>(i) / kPeriodEntries) *
                            kSourceFullScale);
    }
    return entries;
  }();
  return period;
}

}  // namespace

WaveformTables::WaveformTables()
    : source_(std::make_unique<SourceSamples>()), preview_(std::make_unique<PreviewEntries>()) {}

void WaveformTables::sine_count() {
  const auto& period = sinePeriod();
  std::copy(period.begin(), period.end(), source_->begin());
  SineTableValid = true;
}

void WaveformTables::ensureSine() {
  if (!SineTableValid) sine_count();
}

void WaveformTables::skew_count() {
  // 65532 / 16000: up by the full span over the first half period, down again over the second.
  constexpr long double kStep = 4.09575L;
  long double x = (0.5L - SkewPercent / 100.0L) * 2 * kSourceFullScale - kSourceFullScale;
  for (std::size_t i = 0; i <= kPeriodEntries; ++i) {
    if (i < kPeriodEntries / 2) {
      x = x + kStep;
    } else {
      x = x - kStep;
    }
    (*source_)[i] = toSample(x);
  }
  SineTableValid = false;
}

void WaveformTables::sweep_count(double startFrequency, double stopFrequency) {
  const long double start = startFrequency;
  const long double stop = stopFrequency;
  // Dividing by half the lower frequency makes it 2 cycles per table and keeps the ratio.
  const long double half = stop > start ? start / 2 : stop / 2;
  long double f = start / half;
  const long double step = (stop / half - start / half) / 65534;
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    (*source_)[i] = static_cast<std::int16_t>(
        -toSample(std::sin(static_cast<long double>(i) * kTwoPi * f / 32767) * kSourceFullScale));
    f = f + step;
  }
  SineTableValid = false;
}
