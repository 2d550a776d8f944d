/*
 * Turns a settings value into an int by stripping blanks, sign and prefix in that order, then
 * converting the remaining digits as an unsigned magnitude and applying the sign last.
 */
#include "core/settings_integer.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace fgx01 {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::optional<int> parseSettingsInteger(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  }

  // from_chars takes neither a sign nor blanks, so what is left must be digits only.
  std::uint64_t magnitude = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  // Rejects "" and "0x" (no digits), a magnitude beyond 64 bits, and leftovers as in "12a", where
  // conversion stops early.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;

  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  // Negating in 64 bits keeps that case from overflowing.
  const std::uint64_t limit =
      negative ? std::uint64_t{1} << 31 : std::uint64_t{std::numeric_limits<int>::max()};
  if (magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

}  // namespace fgx01
