#include "core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/nearest.h"

namespace fgx01 {

namespace {

constexpr int kMaxDecimals = 18;

// Powers of ten up to 10^27 are exact in long double, so the scale factor adds no error of its
// own.
long double powerOfTen(int decimals) {
  long double p = 1;
  for (int i = 0; i < decimals; ++i) p *= 10;
  return p;
}

// Room for every finite long double written without exponent, plus sign.
constexpr std::size_t kMaxIntegerText = std::numeric_limits<long double>::max_exponent10 + 3;

}  // namespace

std::string fixedPoint(long double value, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const long double scaled = nearest(value * powerOfTen(decimals));

  char buffer[kMaxIntegerText];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed, 0);
  std::string digits(buffer, written.ptr);
  if (!std::isfinite(scaled)) return digits;

  // A negative zero is written "-0" but shows without sign.
  if (digits.front() == '-') digits.erase(0, 1);
  const auto fraction = static_cast<std::size_t>(decimals);
  if (digits.size() < fraction + 1) digits.insert(0, fraction + 1 - digits.size(), '0');

  std::string text = scaled < 0 ? "-" : "";
  text.append(digits, 0, digits.size() - fraction);
  if (fraction > 0) {
    text += '.';
    text.append(digits, digits.size() - fraction);
  }
  return text;
}

std::string generalFormat(long double value, char decimalSeparator) {
  if (value == 0) return "0";

  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, written.ptr);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);

  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  const bool negativeExponent = exponent.front() == '-';
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  text.erase(e);
  text += 'E';
  if (negativeExponent) text += '-';
  text += exponent;
  return text;
}

long double roundToDecimals(long double value, int decimals) {
  const long double scale = powerOfTen(std::clamp(decimals, 0, kMaxDecimals));
  return nearest(value * scale) / scale;
}

}  // namespace fgx01
