#include "waveforms/waveform_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/nearest.h"

namespace fgx01 {

namespace {

constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

std::int16_t toSample(long double x) {
  return static_cast<std::int16_t>(nearestClamped(x, -kSourceFullScale, kSourceFullScale));
}

// The chirp: entry i is -nearest(sinl(a) * 32766), a = i * 2 pi * f / 32767 in long double, f
// growing by a fixed step. sinl of arguments up to 10^7 reduces them with hundreds of bits of pi,
// which made the chirp cost 10 ms. Here the phase is taken in cycles, c = (i * f) * R with
// R = 1 / 32767 in long double, its integer part drops out exactly, and the sine of the rest is
// worked out in double. An entry whose scaled sine y lies within kTieMargin of a rounding boundary
// is worked out again with the long double expression itself.
//
// How far y can be from the long double product 32766 * sinl(a), for |c| <= kCycleLimit:
//  - a carries 4 roundings of at most 2^-64 (2 pi, two products, the quotient) and c carries 3
//    (R and two products), both against the exact i * f / 32767, so
//    |a - 2 pi c| <= 7.1 * 2^-64 * 2 pi |c| < 2^-58.5 * 2^24 = 2^-34.5.
//  - c - nearest(c) is exact; rounding it to double costs 2^-55 cycles, 2 pi v in double 2^-51.
//  - sineNearZero: the Taylor remainder (pi/2)^19 / 19! < 5e-14, its rounding below 1e-14.
//  - sinl itself is allowed 2^-50 (glibc aims at a few ulp, about 2^-62 here).
//  - both products by 32766 round: 32766 * (2^-53 + 2^-64).
// In all less than 32766 * 4.2e-11 < 1.4e-6, against a margin of 2^-12 = 2.4e-4.
constexpr long double kCycleLimit = 0x1p24L;
constexpr double kTieMargin = 0x1p-12;
// The bounds above take long double steps of 2^-64 or finer.
static_assert(std::numeric_limits<long double>::digits >= 64);
// Adding and taking away 1.5 * 2^(p - 1), p the bits of the mantissa (2^63 for the x87 long
// double, 2^52 for double), rounds to an integer, ties to even, below 2^(p - 2).
constexpr long double kRoundLong = [] {
  long double round = 1.5L;
  for (int bit = 1; bit < std::numeric_limits<long double>::digits; ++bit) round *= 2;
  return round;
}();
constexpr double kRoundDouble = 0x1.8p52;
constexpr std::size_t kChirpBlock = 512;

// sin(x) for |x| <= pi / 2: the odd Taylor polynomial up to x^17, its terms paired (Estrin)
// rather than nested, which shortens the chain of dependent operations.
double sineNearZero(double x) {
  const double z = x * x;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  const double a = -1.0 / 6.0 + z * (1.0 / 120.0);
  const double b = -1.0 / 5040.0 + z * (1.0 / 362880.0);
  const double c = -1.0 / 39916800.0 + z * (1.0 / 6227020800.0);
  const double d = -1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0);
  const double p = (a + z2 * b) + z4 * (c + z2 * d);
  return x + x * z * p;
}

// c - nearest(c) for the phase c = (i * f) * (1 / 32767) in cycles, in double; NaN beyond
// kCycleLimit, which sends the entry to the long double path.
double chirpTurns(long double index, long double f) {
  constexpr long double kPerEntry = 1.0L / 32767;
  const long double c = index * f * kPerEntry;
  const long double whole = (c + kRoundLong) - kRoundLong;
  return std::fabs(c) <= kCycleLimit ? static_cast<double>(c - whole)
                                     : std::numeric_limits<double>::quiet_NaN();
}

// 32766 * sin(2 pi t) for |t| <= 1/2.
double scaledSine(double t) {
  constexpr double kTwoPiDouble = 2 * std::numbers::pi;
  // sin(2 pi t) = (-1)^m sin(2 pi (t - m / 2)) with m = nearest(2 t) in -1..1; the difference
  // is exact.
  const double m = (2 * t + kRoundDouble) - kRoundDouble;
  const double v = t - 0.5 * m;
  return (1 - 2 * m * m) * sineNearZero(kTwoPiDouble * v) * kSourceFullScale;
}

// The sine never changes, so it is computed once per process and copied on every request. As the
// chirp below, in double where that gives the same entry: the phase t = i / 32000 is under one
// cycle, so against the chirp's bounds a carries 3 roundings of 2^-64 (below 2^-59) and t one of
// 2^-53, and the estimate stays within 32766 * 6.5e-14 < 2.2e-9 of the long double product; an
// entry within kTieMargin of a rounding boundary is worked out with the long double expression.
const std::array<std::int16_t, kPeriodEntries + 1>& sinePeriod() {
  static const auto period = [] {
    std::array<std::int16_t, kPeriodEntries + 1> entries{};
    for (std::size_t i = 0; i <= kPeriodEntries; ++i) {
      const double t = static_cast<double>(i) / kPeriodEntries;
      const double y = scaledSine(t - ((t + kRoundDouble) - kRoundDouble));
      const double rounded = (y + kRoundDouble) - kRoundDouble;
      entries[i] = std::fabs(y - rounded) < 0.5 - kTieMargin
                       ? static_cast<std::int16_t>(rounded)
                       : toSample(std::sin(kTwoPi * static_cast<long double>(i) / kPeriodEntries) *
                                  kSourceFullScale);
    }
    return entries;
  }();
  return period;
}

std::int16_t chirpSample(std::size_t i, long double f) {
  return static_cast<std::int16_t>(
      -toSample(std::sin(static_cast<long double>(i) * kTwoPi * f / 32767) * kSourceFullScale));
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
  std::array<double, kChirpBlock> turns;
  SourceSamples& source = *source_;
  long double index = 0;
  for (std::size_t begin = 0; begin < kTableEntries; begin += kChirpBlock) {
    const long double blockFrequency = f;
    // f is summed exactly as the long double expression needs it.
    for (std::size_t j = 0; j < kChirpBlock; ++j) {
      turns[j] = chirpTurns(index, f);
      f = f + step;
      index = index + 1;
    }
    // The double path never gives -32768, which marks an entry for the long double path.
    constexpr std::int16_t kRedo = std::numeric_limits<std::int16_t>::min();
    for (std::size_t j = 0; j < kChirpBlock; ++j) {
      const double y = scaledSine(turns[j]);
      const double rounded = (y + kRoundDouble) - kRoundDouble;
      // False for a NaN y as well.
      const bool clear = std::fabs(y - rounded) < 0.5 - kTieMargin;
      const double sample = clear ? -rounded : 0.0;
      source[begin + j] = clear ? static_cast<std::int16_t>(sample) : kRedo;
    }
    // The long double path needs the entry's f again: summed once more from the block's start.
    long double replayed = blockFrequency;
    std::size_t replayedTo = 0;
    for (std::size_t j = 0; j < kChirpBlock; ++j) {
      if (source[begin + j] != kRedo) continue;
      for (; replayedTo < j; ++replayedTo) replayed = replayed + step;
      source[begin + j] = chirpSample(begin + j, replayed);
    }
  }
  SineTableValid = false;
}

double chirpEstimate(std::size_t i, long double f) {
  return scaledSine(chirpTurns(static_cast<long double>(i), f));
}

}  // namespace fgx01
