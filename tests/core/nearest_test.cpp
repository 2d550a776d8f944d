/*
 * Pins down the rounding helpers: nearest sends ties to the even neighbour, nearestClamped adds a
 * range, and truncateToUint64 drops the fraction and stops at the ends of the type.
 */
#include "core/nearest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fgx01 {

TEST(Nearest, TiesGoToTheEvenNeighbour) {
  struct Case {
    long double x;
    long double expected;
  };
  const Case cases[] = {{0.5L, 0},     {1.5L, 2},  {2.5L, 2},  {-0.5L, 0},  {-1.5L, -2},
                        {229.5L, 230}, {0.49L, 0}, {0.51L, 1}, {-2.7L, -3}, {1e6L, 1e6L}};
  for (const auto& c : cases) EXPECT_EQ(nearest(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(Nearest, KeepsExtendedPrecision) {
  // 2^62 + 0.5 is exact in the 64-bit mantissa of long double and is a tie; a double would have
  // rounded the half away before nearest saw it.
  const long double x = 4611686018427387904.0L + 0.5L;
  EXPECT_EQ(nearest(x), 4611686018427387904.0L);
  // 2^62 + 1.5 lies midway between 2^62 + 1 and 2^62 + 2, and the even one is the latter.
  EXPECT_EQ(nearest(x + 1.0L), 4611686018427387906.0L);
}

TEST(NearestClamped, LimitsAndNaN) {
  EXPECT_EQ(nearestClamped(300.4L, 0, 255), 255);
  EXPECT_EQ(nearestClamped(-0.6L, 0, 255), 0);
  EXPECT_EQ(nearestClamped(127.5L, 0, 255), 128);
  // NaN compares false with both limits, so it needs a defined result: the lower limit.
  EXPECT_EQ(nearestClamped(std::numeric_limits<long double>::quiet_NaN(), 0, 255), 0);
  EXPECT_EQ(nearestClamped(std::numeric_limits<long double>::infinity(), 0, 255), 255);
}

TEST(TruncateToUint64, IntegerPartWithinRange) {
  EXPECT_EQ(truncateToUint64(3458764513820.54), 3458764513820u);
  EXPECT_EQ(truncateToUint64(0.99), 0u);
  EXPECT_EQ(truncateToUint64(-5.0), 0u);
  EXPECT_EQ(truncateToUint64(std::nan("")), 0u);
  EXPECT_EQ(truncateToUint64(std::numeric_limits<double>::infinity()), UINT64_MAX);
  // 2^64 is one more than UINT64_MAX, and converting it directly would be undefined behaviour.
  EXPECT_EQ(truncateToUint64(18446744073709551616.0), UINT64_MAX);
}

}  // namespace fgx01
