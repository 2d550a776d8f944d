/*
 * Looks up ranges by code and converts frequencies between a range's own unit and hertz.
 * frequencyInHertz() and frequencyInRangeUnit() are inverses of each other, and
 * rangeHoldingHertz() searches the table from the hertz side. A code outside the table gives a
 * null row, and both conversions then return the number unchanged.
 */
#include "engine/frequency_range.h"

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

// Returns the first range in table order that holds the value, or nothing when it lies in none of
// them, as for a negative frequency or one above the last top.
std::optional<int> rangeHoldingHertz(long double hertz) {
  for (const FrequencyRange& range : kFrequencyRanges) {
    const long double minimum = frequencyInHertz(range.code, range.minimum);
    const long double maximum = frequencyInHertz(range.code, range.maximum);
    // Codes start at 1 and rows at 0, so kFrequencyRanges[range.code] is already the row of the
    // next code. The highest range has no such row, hence the separate case.
    const long double nextMinimum =
        range.code == kHighestRangeCode
            ? maximum
            : frequencyInHertz(range.code + 1, kFrequencyRanges[range.code].minimum);
    // The top belongs to this range when no range starts there.
    const bool topIncluded = nextMinimum > maximum || range.code == kHighestRangeCode;
    if (hertz >= minimum && (hertz < maximum || (topIncluded && hertz == maximum))) {
      return range.code;
    }
  }
  return std::nullopt;
}

}  // namespace fgx01
