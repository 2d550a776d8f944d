#pragma once

#include <string>

namespace fgx01 {

// Number texts for readouts and edit boxes. Neither depends on the process locale.

// value rounded to `decimals` decimals (value x 10^decimals rounded with nearest, ties to even),
// written with "." as separator, "-" for negative values, at least one digit before the point,
// no grouping and no padding: fixedPoint(0.125, 2) is "0.12", fixedPoint(-2.5, 2) is "-2.50".
// A negative value that rounds to zero shows without sign ("0.00", not "-0.00"). decimals is
// taken in 0..18. Infinity and NaN come out as "inf", "-inf" and "nan".
std::string fixedPoint(long double value, int decimals);

// The general format with up to 15 significant digits, without trailing zeros or trailing
// separator: 1000 is "1000", 0.05 is "0.05". As with printf's %.15Lg, values whose decimal
// exponent is below -4 or at least 15 are written in scientific form, here with a capital "E",
// a "-" only for negative exponents and no leading zeros: 1e-5 is "1E-5", 1.5e20 is "1.5E20".
// decimalSeparator replaces the point, since edit boxes show the system's separator. Zero,
// negative zero included, is "0".
std::string generalFormat(long double value, char decimalSeparator);

// nearest(value x 10^decimals) / 10^decimals, decimals taken in 0..18.
long double roundToDecimals(long double value, int decimals);

}  // namespace fgx01
