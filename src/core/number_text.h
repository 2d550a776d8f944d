#pragma once

#include <optional>
#include <string_view>

namespace fgx01 {

// Reads a number as the user types it into an entry or as it stands in a text file: both "," and
// "." work as decimal separator (the first "," is taken as "."), leading spaces are allowed, and
// nothing may follow the number. Grammar after the comma replacement:
//
//   spaces* [+|-] digits* [. digits*] [(E|e) [+|-] digits+]
//
// The mantissa needs at least one digit or a point: a point alone, signed or not, reads as 0,
// while "e5" or a sign alone is no number. Anything else, including "nan", "inf", tabs and
// trailing blanks, gives nullopt. The value is read in extended precision whatever the process
// locale is. A number too large for long double gives nullopt, so a result is always finite; a
// number too small for it reads as 0 or as the nearest subnormal.
std::optional<long double> readNumberText(std::string_view text);

}  // namespace fgx01
