#include "core/nearest.h"

#include <cmath>

namespace fgx01 {

// rintl rounds exactly like nearbyintl in the default mode (ties to even), but it compiles to a
// single instruction instead of a library call that saves and restores the floating-point state.
long double nearest(long double x) {
  return std::rintl(x);
}

std::int64_t nearestClamped(long double x, std::int64_t low, std::int64_t high) {
  const long double rounded = nearest(x);
  if (std::isnan(rounded) || rounded <= static_cast<long double>(low)) return low;
  if (rounded >= static_cast<long double>(high)) return high;
  return static_cast<std::int64_t>(rounded);
}

std::uint64_t truncateToUint64(double x) {
  if (std::isnan(x) || x <= 0.0) return 0;
  // 2^64 is exactly representable; anything at or above it does not fit.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  if (x >= kTwoTo64) return UINT64_MAX;
  return static_cast<std::uint64_t>(x);
}

}  // namespace fgx01
