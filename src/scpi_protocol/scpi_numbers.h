#pragma once

#include <string>
#include <string_view>

namespace fgx01::scpi {

// Response data, the same whatever the process locale.

// NR3: sign, one digit, '.', `decimals` digits (0..17; none and no point for 0), 'E', the
// exponent's sign and at least two digits: nr3(7000, 8) is "+7.00000000E+03", nr3(-0.25, 4)
// "-2.5000E-01". Zero is "+0.0000E+00" whatever its sign. Infinities are sent as +-9.9E+37 and
// NaN as +9.91E+37, the values instruments use for them.
std::string nr3(double value, int decimals);

// NR1: nr1(1) is "1", nr1(-3) "-3".
std::string nr1(long long value);

// String response data: the text in double quotes, a double quote in it doubled.
std::string quoted(std::string_view text);

// A response line as it goes out: printable ASCII, which every client decodes; any other byte (a
// file name's "é", a line feed) is written as \xHH, so "/tmp/été" is "/tmp/\xC3\xA9t\xC3\xA9".
std::string asciiResponse(std::string_view text);

}  // namespace fgx01::scpi
