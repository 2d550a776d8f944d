/*
 * Composes the sentences that explain a refused or limited entry. The typed text is copied
 * unchanged, while the limits are read from the range table and the generator limits, so the
 * wording follows a change there. The functions keep no state and do not judge the entry: the
 * caller has done so and passes the value kept or taken.
 */
#include "generator/entry_messages.h"

#include "core/number_format.h"
#include "generator/frequency_range.h"
#include "generator/generator_limits.h"

namespace fgx01 {

namespace {

const char* const kDash = "\u2013";

// Strips the padding of the table's unit text: in " Hz       " first is 1 and last is 2, which
// leaves "Hz". The text must hold at least one character other than a space, or substr throws.
std::string unitOf(const FrequencyRange& range) {
  const std::string_view text = range.unitText;
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string panelAmplitudeSpan() {
  return generalFormat(kPanelAmplitudeMinimum, '.') + kDash +
         generalFormat(kPanelAmplitudeMaximum, '.') + " Vpp";
}

std::string amplitudeTaken(long double amplitude) {
  return ": set to " + fixedPoint(amplitude, 2) + " Vpp";
}

}  // namespace

std::string frequencyOutsideRangeMessage(std::string_view typed, int rangeCode,
                                         char decimalSeparator) {
  const FrequencyRange* range = frequencyRange(rangeCode);
  // An unknown range code has no limits to quote, so the result is an empty string.
  if (range == nullptr) return {};
  const std::string unit = unitOf(*range);
  return std::string(typed) + " " + unit + " is outside the " + range->spokenName + " range (" +
         generalFormat(range->minimum, decimalSeparator) + kDash +
         generalFormat(range->maximum, decimalSeparator) + " " + unit + ")";
}

std::string notANumberMessage(std::string_view typed, std::string_view quantity,
                              std::string_view kept) {
  return "\"" + std::string(typed) + "\" is not a number: the " + std::string(quantity) +
         " stays " + std::string(kept);
}

std::string amplitudeLimitedMessage(std::string_view typed, long double amplitude) {
  return std::string(typed) + " Vpp is outside " + panelAmplitudeSpan() + amplitudeTaken(amplitude);
}

std::string rmsLimitedMessage(std::string_view typed, long double unlimited,
                              long double amplitude) {
  // The unlimited value is already peak-to-peak: 5 V RMS times 2√2 is 14.142, shown as 14.14.
  return std::string(typed) + " V RMS is " + fixedPoint(unlimited, 2) + " Vpp, outside " +
         panelAmplitudeSpan() + amplitudeTaken(amplitude);
}

std::string offsetLimitedMessage(std::string_view typed, long double volts) {
  return std::string(typed) + " V is outside -" + generalFormat(kOffsetFullScaleVolts, '.') +
         " to +" + generalFormat(kOffsetFullScaleVolts, '.') + " V: set to " +
         fixedPoint(volts, 2) + " V";
}

}  // namespace fgx01
