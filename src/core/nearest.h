#pragma once

#include <cstdint>

namespace fgx01 {

// Every conversion of a real number to an integer in the program goes through nearest(): the
// integer nearest to x in extended precision, ties to the even neighbour (0.5 -> 0, 1.5 -> 2).
long double nearest(long double x);

// nearest(x) limited to [low, high]; NaN gives low. Used where a value written to the wire must
// stay inside its field whatever the input.
std::int64_t nearestClamped(long double x, std::int64_t low, std::int64_t high);

// The integer part of x limited to [0, 2^64 - 1]; NaN gives 0.
std::uint64_t truncateToUint64(double x);

}  // namespace fgx01
