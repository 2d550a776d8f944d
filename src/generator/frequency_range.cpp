#include "generator/frequency_range.h"

#include <algorithm>
#include <cmath>

namespace fgx01 {

namespace {

// A millihertz or kilohertz range's unit against the hertz.
constexpr long double kUnitRatio = 1000.0L;

}  // namespace

const FrequencyRange* frequencyRange(int code) {
  if (code < kLowestRangeCode || code > kHighestRangeCode) return nullptr;
  return &kFrequencyRanges[static_cast<std::size_t>(code - 1)];
}

long double frequencyInHertz(int rangeCode, long double setting) {
  const FrequencyRange* range = frequencyRange(rangeCode);
  if (range == nullptr) return setting;
  switch (range->toHertz) {
    case HertzConversion::DivideBy1000:
      return setting / kUnitRatio;
    case HertzConversion::MultiplyBy1000:
      return setting * kUnitRatio;
    case HertzConversion::Unchanged:
      break;
  }
  return setting;
}

long double frequencyInRangeUnit(long double hertz, int rangeCode) {
  const FrequencyRange* range = frequencyRange(rangeCode);
  if (range == nullptr) return hertz;
  switch (range->toHertz) {
    case HertzConversion::DivideBy1000:
      return hertz * kUnitRatio;
    case HertzConversion::MultiplyBy1000:
      return hertz / kUnitRatio;
    case HertzConversion::Unchanged:
      break;
  }
  return hertz;
}

std::optional<int> rangeHoldingHertz(long double hertz) {
  // Where one range ends and the next begins, the two ends differ by a rounding at most ("0.05Hz"
  // ends in millihertz divided by 1000, "0.5Hz" begins at the double 0.05): they count as one.
  const auto meet = [](long double top, long double bottom) {
    return std::fabs(top - bottom) <= top * 1e-9L;
  };
  long double previousMaximum = -1;
  for (const FrequencyRange& range : kFrequencyRanges) {
    long double minimum = frequencyInHertz(range.code, range.minimum);
    if (meet(previousMaximum, minimum)) minimum = std::min(minimum, previousMaximum);
    const long double maximum = frequencyInHertz(range.code, range.maximum);
    previousMaximum = maximum;
    const FrequencyRange* next = frequencyRange(range.code + 1);
    // The top belongs to the range when no range starts there (0.5 Hz, 1 MHz).
    const bool topIncluded =
        next == nullptr || !meet(maximum, frequencyInHertz(next->code, next->minimum));
    if (hertz >= minimum && (hertz < maximum || (topIncluded && hertz == maximum))) {
      return range.code;
    }
  }
  return std::nullopt;
}

}  // namespace fgx01
