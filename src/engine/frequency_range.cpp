#include "engine/frequency_range.h"

const FrequencyRange* frequencyRange(int code) {
  if (code < kLowestRangeCode || code > kHighestRangeCode) return nullptr;
  return &kFrequencyRanges[static_cast<std::size_t>(code - 1)];
}

long double frequencyInHertz(int rangeCode, long double setting) {
  const FrequencyRange* range = frequencyRange(rangeCode);
  if (range == nullptr) return setting;
  switch (range->toHertz) {
    case HertzConversion::DivideBy1000:
      return setting / 1000.0L;
    case HertzConversion::MultiplyBy1000:
      return setting * 1000.0L;
    case HertzConversion::Unchanged:
      break;
  }
  return setting;
}
