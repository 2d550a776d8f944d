/*
 * Turns the texts of the output limits section into checked limits, and limits back into texts to
 * store. Reading goes key by key, and the first text that does not parse ends it with a reason
 * that names its key. The pair of voltages is judged together only after all four texts have
 * parsed.
 */
#include "settings/output_limits_section.h"

#include <charconv>
#include <string_view>

#include "core/number_format.h"

namespace fgx01 {

namespace {

// Cuts spaces and tabs only. For " 3.3" and a tab, first is 1 and the last kept index is 3, so 3 -
// 1 + 1 = 3 characters remain.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A key that is missing takes its value when the limits were never set.
Result<bool> switchValue(const std::optional<std::string>& text, const char* key) {
  if (!text) return false;
  const std::string_view value = trimmed(*text);
  if (value == "0") return false;
  if (value == "1") return true;
  return Failure{std::string(key) + " is \"" + text.value_or("") + "\", not 0 or 1"};
}

// Plain decimal volts: "3.3", "-1.00", "+2"; no exponent, no comma, nothing after the number.
Result<double> voltsValue(const std::optional<std::string>& text, const char* key, double missing) {
  if (!text) return missing;
  std::string_view value = trimmed(*text);
  // std::from_chars takes a minus sign but no plus, so the plus is dropped first.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double volts = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), volts, std::chars_format::fixed);
  // "3,3" parses as 3 and stops at the comma, so comparing end with the end of the value is what
  // refuses it.
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
    return Failure{std::string(key) + " is \"" + text.value_or("") + "\", not a number of volts"};
  }
  return volts;
}

}  // namespace

Result<OutputLimits> readOutputLimits(const OutputLimitsTexts& texts) {
  const Result<bool> enabled = switchValue(texts.enabled, "Enabled");
  if (!enabled) return Failure{enabled.reason()};
  const Result<double> high = voltsValue(texts.high, "High", OutputLimits{}.high);
  if (!high) return Failure{high.reason()};
  const Result<double> low = voltsValue(texts.low, "Low", OutputLimits{}.low);
  if (!low) return Failure{low.reason()};
  const Result<bool> strict = switchValue(texts.strict, "Strict");
  if (!strict) return Failure{strict.reason()};
  // Runs whether or not the limits are enabled, so a bad pair is refused even while they are off.
  if (const Result<void> usable = checkLimits(*low, *high); !usable) {
    return Failure{usable.reason()};
  }
  return OutputLimits{*enabled, *high, *low, *strict};
}

std::vector<std::pair<std::string, std::string>> outputLimitsEntries(const OutputLimits& limits) {
  return {{"Enabled", limits.enabled ? "1" : "0"},
          {"High", fixedPoint(limits.high, 2)},
          {"Low", fixedPoint(limits.low, 2)},
          {"Strict", limits.strict ? "1" : "0"}};
}

}  // namespace fgx01
