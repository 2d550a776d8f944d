/*
 * Formats response data with std::to_chars, which ignores the locale, or character by character.
 * The number and string formatters each build one field; asciiResponse() escapes the bytes of a
 * text that are not printable ASCII.
 */
#include "scpi_protocol/scpi_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fgx01::scpi {

namespace {

constexpr int kMaxDecimals = 17;
constexpr double kInfinity = 9.9e37;
constexpr double kNotANumber = 9.91e37;

}  // namespace

std::string nr3(double value, int decimals) {
  if (std::isnan(value)) value = kNotANumber;
  if (std::isinf(value)) value = std::signbit(value) ? -kInfinity : kInfinity;
  if (value == 0) value = 0;  // no "-0"
  // Sign, digit, point, 17 decimals, "e", sign, three digits.
  char buffer[32];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                    std::clamp(decimals, 0, kMaxDecimals));
  std::string text(buffer, written.ptr);
  // to_chars writes a sign only for negative values: 7000 with 8 decimals arrives as
  // 7.00000000e+03.
  if (text.front() != '-') text.insert(text.begin(), '+');
  std::replace(text.begin(), text.end(), 'e', 'E');
  return text;
}

std::string nr1(long long value) {
  // Room for the longest value, a minus sign and 19 digits.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (const char c : text) {
    result += c;
    if (c == '"') result += '"';
  }
  result += '"';
  return result;
}

std::string asciiResponse(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, because char may be signed and 0xC3 would then index outside kHex. As 195 it gives
    // digits 12 and 3.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
      continue;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace fgx01::scpi
