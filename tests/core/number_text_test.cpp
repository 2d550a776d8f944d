/*
 * Checks readNumberText, which turns text into a long double or gives no value. Accepted are
 * leading spaces, one sign, digits with at most one point or comma, and an exponent with digits.
 * The text must be used up to its end, so a trailing space or a second separator rejects it.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

namespace fgx01 {

namespace {

TEST(ReadNumberText, ReadsValidTexts) {
  struct Case {
    std::string_view text;
    long double expected;
  };
  // A separator without digits counts as zero, even with an exponent, as in .e5. A number too
  // small for long double, 1e-5000, becomes 0, whereas one too large, 1e5000, is among the
  // rejected texts.
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"1000", 1000},
      {"550", 550},
      {"+3", 3},
      {"-2.5", -2.5L},
      {"1.5", 1.5L},
      {"1,5", 1.5L},
      {",5", 0.5L},
      {"5,", 5},
      {"-,5", -0.5L},
      {".5", 0.5L},
      {"-.25", -0.25L},
      {"5.", 5},
      {"+5.", 5},
      {".", 0},
      {"+.", 0},
      {"-.", 0},
      {",", 0},
      {"   12", 12},
      {" -1.25", -1.25L},
      {"1e3", 1000},
      {"1E3", 1000},
      {"1e+3", 1000},
      {"2.5e-1", 0.25L},
      {"2,5E-1", 0.25L},
      {"5.e1", 50},
      {".5e1", 5},
      {".e5", 0},
      {"-1e0", -1},
      {"1e0003", 1000},
      {"123.456789", 123.456789L},
      {"99.9999999995", 99.9999999995L},
      {"1e-5000", 0},
      {"1e4000", 1e4000L},
  };
  for (const auto& c : cases) {
    const auto value = readNumberText(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(ReadNumberText, RejectsInvalidTexts) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL inside the text; as a plain literal, 1 followed by NUL would end
  // early and be a valid 1. The last NUL case is split in two literals because \01 would be read
  // as a single octal escape.
  const std::string_view cases[] = {
      "",
      " ",
      "    ",
      "+",
      "-",
      "+ 1",
      "- 1",
      "1 ",
      "1.5 ",
      "\t1",
      "1\t",
      "1,5,3",
      "1,,2",
      "1.5.3",
      "1,5.3",
      "1.5,3",
      "1..2",
      "--1",
      "+-1",
      "-+1",
      "1e",
      "1E",
      "1e+",
      "1e-",
      "1e 3",
      "1 e3",
      "e5",
      "E5",
      "+e5",
      "-e5",
      "1e3.5",
      "1e3e4",
      "abc",
      "1a",
      "a1",
      "nan",
      "inf",
      "-inf",
      "NAN",
      "0x10",
      "1_000",
      "1'000",
      "1e5000",
      "-1e5000",
      "1\0"sv,
      "\0"
      "1"sv,
      "1\n",
      "\n",
      "1/2",
      "\xC2\xBD",
  };
  for (const auto text : cases) {
    EXPECT_FALSE(readNumberText(text).has_value()) << '"' << std::string(text) << '"';
  }
}

TEST(ReadNumberText, KeepsExtendedPrecision) {
  // A double would have been rounded to 53 bits before the caller ever saw it.
  ASSERT_NE(0.1L, static_cast<long double>(0.1));
  EXPECT_EQ(readNumberText("0.1"), 0.1L);
  EXPECT_EQ(readNumberText("0,1"), 0.1L);
}

TEST(ReadNumberText, ReadsOnlyTheGivenCharacters) {
  // A view into a longer text must not read past its end.
  const std::string line = "12.5e3 and more";
  // The first four characters are 12.5 and the first six 12.5e3. Reading on past the shorter view
  // would pick up the exponent and give 12500.
  EXPECT_EQ(readNumberText(std::string_view(line).substr(0, 4)), 12.5L);
  EXPECT_EQ(readNumberText(std::string_view(line).substr(0, 6)), 12500);
}

TEST(ReadNumberText, IgnoresTheProcessLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const auto point = readNumberText("1.5");
  const auto comma = readNumberText("2,25");
  // Where the locale's own separator is a comma, the second comma must still be refused.
  const auto twoCommas = readNumberText("1,5,3");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(point, 1.5L);
  EXPECT_EQ(comma, 2.25L);
  EXPECT_FALSE(twoCommas.has_value());
}

}  // namespace

}  // namespace fgx01
