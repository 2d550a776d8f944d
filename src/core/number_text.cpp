#include "core/number_text.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/ascii_digit.h"

namespace fgx01 {

namespace {

bool isSign(char c) {
  return c == '+' || c == '-';
}

// The process locale may use "," as decimal point (Qt sets it from the environment), so the
// conversion gets the "C" locale explicitly.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

}  // namespace

std::optional<long double> readNumberText(std::string_view text) {
  std::string s(text);
  if (const auto comma = s.find(','); comma != std::string::npos) s[comma] = '.';

  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::size_t start = i;

  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && isSign(s[i])) ++i;
  std::size_t mantissaDigits = 0;
  while (i < s.size() && isAsciiDigit(s[i])) ++i, ++mantissaDigits;
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0 && !point) return std::nullopt;

  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && isSign(s[i])) ++i;
    std::size_t exponentDigits = 0;
    while (i < s.size() && isAsciiDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;

  // strtold has no reading for a mantissa without digits; whatever its exponent, it is zero.
  if (mantissaDigits == 0) return negative ? -0.0L : 0.0L;

  const long double value = strtold_l(s.c_str() + start, nullptr, cLocale());
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace fgx01
