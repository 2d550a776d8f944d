#pragma once

#include <array>
#include <optional>

namespace fgx01 {

// The eight decade ranges. The frequency setting is held in the selected range's unit; the
// conversions between that unit and hertz, both ways, are a division or multiplication by 1000,
// never a multiplication by 0.001, so that the frequency word comes out the same in every range.
enum class HertzConversion { DivideBy1000, Unchanged, MultiplyBy1000 };

struct FrequencyRange {
  int code;
  const char* buttonCaption;
  const char* spokenName;  // the range as a sentence or a screen reader names it
  const char* unitText;
  double minimum;
  double maximum;
  int readoutDecimals;
  HertzConversion toHertz;
};

inline constexpr int kLowestRangeCode = 1;
inline constexpr int kHighestRangeCode = 8;

// Indexed by range code - 1.
inline constexpr std::array<FrequencyRange, 8> kFrequencyRanges{{
    {1, "0.05Hz", "0.05 Hz", " mHz    ", 5, 50, 3, HertzConversion::DivideBy1000},
    {2, "0.5Hz", "0.5 Hz", " Hz       ", 0.05, 0.5, 5, HertzConversion::Unchanged},
    {3, "10Hz", "10 Hz", " Hz       ", 1, 10, 4, HertzConversion::Unchanged},
    {4, "100Hz", "100 Hz", " Hz       ", 10, 100, 3, HertzConversion::Unchanged},
    {5, "1kHz", "1 kHz", " Hz       ", 100, 1000, 2, HertzConversion::Unchanged},
    {6, "10k", "10 kHz", " Hz       ", 1000, 10000, 1, HertzConversion::Unchanged},
    {7, "100k", "100 kHz", " kHz       ", 10, 100, 3, HertzConversion::MultiplyBy1000},
    {8, "1M", "1 MHz", " kHz       ", 100, 1000, 2, HertzConversion::MultiplyBy1000},
}};

// The row of a range code; codes outside 1..8 give nullptr.
const FrequencyRange* frequencyRange(int code);

// A frequency setting of the given range in hertz; codes outside 1..8 leave it unchanged.
long double frequencyInHertz(int rangeCode, long double setting);

// The other way: hertz in the unit of the given range (millihertz for "0.05Hz", kilohertz for
// "100k" and "1M"); codes outside 1..8 leave it unchanged.
long double frequencyInRangeUnit(long double hertz, int rangeCode);

// The range whose span holds a frequency in hertz: minimum <= f < maximum, the top of "0.5Hz"
// (0.5 Hz, below the next range's 1 Hz) and of "1M" (1 MHz) included; nullopt between 0.5 Hz and
// 1 Hz and outside 5 mHz .. 1 MHz.
std::optional<int> rangeHoldingHertz(long double hertz);

}  // namespace fgx01
