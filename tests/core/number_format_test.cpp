/*
 * Pins down how numbers are written: fixedPoint with a given count of decimals, generalFormat with
 * at most 15 significant digits and a chosen separator, and roundToDecimals, which returns a
 * number instead of text. The tables concentrate on ties, signs of zero, carries and extreme
 * sizes, and the last test shows that the process locale has no influence.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace fgx01 {

namespace {

TEST(FixedPoint, RoundsTiesToEvenAndPadsDecimals) {
  struct Case {
    long double value;
    int decimals;
    std::string expected;
  };
  // Rounding can carry into the whole part: 0.996 is 99.6 hundredths, which becomes 100 and is
  // written 1.00. A tie goes to the even digit: 0.0625 is 62.5 thousandths and becomes 0.062.
  const Case cases[] = {
      {5, 2, "5.00"},
      {1.7677669529663689L, 2, "1.77"},
      {2.5197L, 2, "2.52"},
      {-2.5L, 2, "-2.50"},
      {1000, 2, "1000.00"},
      {12.5L, 3, "12.500"},
      {1.5L, 4, "1.5000"},
      {10, 4, "10.0000"},
      {0.05L, 5, "0.05000"},
      {0.001L, 3, "0.001"},
      {123456789, 1, "123456789.0"},
      {1e15L, 2, "1000000000000000.00"},
      // Exact binary ties: 12.5 -> 12, 37.5 -> 38, 62.5 -> 62, -12.5 -> -12.
      {0.125L, 2, "0.12"},
      {0.375L, 2, "0.38"},
      {0.0625L, 3, "0.062"},
      {-0.125L, 2, "-0.12"},
      {0.5L, 0, "0"},
      {1.5L, 0, "2"},
      {2.5L, 0, "2"},
      {3.5L, 0, "4"},
      {7, 0, "7"},
      {0.996L, 2, "1.00"},
      {9.999L, 2, "10.00"},
      {-0.006L, 2, "-0.01"},
      {0.004L, 2, "0.00"},
      // Values that round to zero show no sign.
      {0, 2, "0.00"},
      {-0.0L, 2, "0.00"},
      {-0.001L, 2, "0.00"},
      {-0.00390625L, 2, "0.00"},
      {-0.5L, 0, "0"},
      {-0.0004L, 3, "0.000"},
      // 2^100 and 25 * 2^102 are exact, so every digit is known.
      {1267650600228229401496703205376.0L, 0, "1267650600228229401496703205376"},
      {1267650600228229401496703205376.0L, 2, "1267650600228229401496703205376.00"},
      {-1267650600228229401496703205376.0L, 1, "-1267650600228229401496703205376.0"},
      // Decimals outside 0..18 are brought into it.
      {1.5L, -1, "2"},
      {1, 25, "1.000000000000000000"},
      {std::numeric_limits<long double>::infinity(), 2, "inf"},
      {-std::numeric_limits<long double>::infinity(), 2, "-inf"},
      {std::numeric_limits<long double>::quiet_NaN(), 2, "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixedPoint(c.value, c.decimals), c.expected)
        << static_cast<double>(c.value) << " with " << c.decimals << " decimals";
  }
}

TEST(FixedPoint, WritesTheLargestValuesInFull) {
  // LDBL_MAX = 1.18973149535723176502e4932: 4933 digits.
  const long double largest = std::numeric_limits<long double>::max();
  // A result of this length rules out a fixed buffer sized for everyday numbers.
  const std::string positive = fixedPoint(largest, 0);
  EXPECT_EQ(positive.size(), 4933u);
  EXPECT_EQ(positive.substr(0, 20), "11897314953572317650");
  const std::string negative = fixedPoint(-largest, 0);
  EXPECT_EQ(negative, "-" + positive);
}

TEST(GeneralFormat, FifteenSignificantDigitsWithoutTrailingZeros) {
  struct Case {
    long double value;
    char separator;
    std::string expected;
  };
  // The exponent is judged by the leading digit: 123456789012345 has exponent 14 and stays plain,
  // while 1234567890123456 has 15, is rounded to 15 digits and becomes 1.23456789012346E15. The
  // 0.1 without suffix is a double; its error lies beyond the fifteenth digit and does not show.
  const Case cases[] = {
      {1000, '.', "1000"},
      {1000000, '.', "1000000"},
      {123.4568L, '.', "123.4568"},
      {123.4568L, ',', "123,4568"},
      {0.5L, '.', "0.5"},
      {0.5L, ',', "0,5"},
      {0.05L, '.', "0.05"},
      {0.1, '.', "0.1"},
      {10, '.', "10"},
      {-2.5L, '.', "-2.5"},
      {0, '.', "0"},
      {-0.0L, '.', "0"},
      {1.0L / 3, '.', "0.333333333333333"},
      {2.0L / 3, '.', "0.666666666666667"},
      {0.0001L, '.', "0.0001"},
      {0.00012L, ',', "0,00012"},
      {123456789012345.0L, '.', "123456789012345"},
      // 16 digits are rounded to 15.
      {1234567.890123456L, '.', "1234567.89012346"},
      // Exponent below -4 or at least 15: scientific form.
      {1e-5L, '.', "1E-5"},
      {-1e-5L, '.', "-1E-5"},
      {1.5e-7L, ',', "1,5E-7"},
      {1e15L, '.', "1E15"},
      {1234567890123456.0L, '.', "1.23456789012346E15"},
      {1.5e20L, ',', "1,5E20"},
      {1e-300L, '.', "1E-300"},
      {1e4000L, '.', "1E4000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(generalFormat(c.value, c.separator), c.expected)
        << static_cast<double>(c.value) << " with '" << c.separator << "'";
  }
}

TEST(RoundToDecimals, NearestMultipleOfTheDecimalStep) {
  struct Case {
    long double value;
    int decimals;
    long double expected;
  };
  // 123.456789 is 1234567.89 steps of 0.0001, so it goes to 1234568 steps, or 123.4568. Negative
  // decimals count as 0, which is why 2.5 with -3 gives 2.
  const Case cases[] = {
      {123.456789L, 4, 123.4568L},
      {1000, 4, 1000},
      {1.23456L, 4, 1.2346L},
      {-2.71828L, 2, -2.72L},
      // 312.5 and 937.5 are exact ties.
      {0.03125L, 4, 0.0312L},
      {0.09375L, 4, 0.0938L},
      {0.00004L, 4, 0},
      {2.5L, 0, 2},
      {3.5L, 0, 4},
      {2.5L, -3, 2},
  };
  for (const auto& c : cases) {
    // The comparison is exact, so scaling back must give the very long double that the decimal
    // literal stands for.
    EXPECT_EQ(roundToDecimals(c.value, c.decimals), c.expected)
        << static_cast<double>(c.value) << " to " << c.decimals << " decimals";
  }
}

TEST(NumberFormat, IgnoresTheProcessLocale) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer leads to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    // A failed setlocale leaves the locale as it was, so there is nothing to restore before
    // skipping.
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const std::string fixed = fixedPoint(1234.5L, 2);
  const std::string general = generalFormat(1234.5L, '.');
  // Restored before the checks, so that a failing one cannot leave the comma locale to later
  // tests.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(fixed, "1234.50");
  EXPECT_EQ(general, "1234.5");
}

}  // namespace

}  // namespace fgx01
