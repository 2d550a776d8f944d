/*
 * Checks the text forms used in SCPI replies: numbers with and without an exponent, quoted
 * strings, and the escaping that keeps a reply in printable ASCII. The number tables run twice,
 * the second time under a locale with a decimal comma, because replies need a point in either
 * case.
 */
#include "scpi_protocol/scpi_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <string_view>

namespace fgx01::scpi {

namespace {

struct Nr3Case {
  double value;
  int decimals;
  std::string_view expected;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The exponent has at least two digits and grows to three for 1e100. Infinity and NaN have no
// decimal form, so SCPI's 9.9E+37 and 9.91E+37 take their place; negative zero is written with a
// plus.
const Nr3Case kNr3Cases[] = {
    {7000, 8, "+7.00000000E+03"},
    {4, 4, "+4.0000E+00"},
    {-0.25, 4, "-2.5000E-01"},
    {1e6, 6, "+1.000000E+06"},
    {0.005, 3, "+5.000E-03"},
    {-2.5, 1, "-2.5E+00"},
    {123.456, 2, "+1.23E+02"},
    // Rounding may carry into the exponent; exact binary ties go to even.
    {9.999, 2, "+1.00E+01"},
    {1.25, 1, "+1.2E+00"},
    {1.75, 1, "+1.8E+00"},
    {1e100, 2, "+1.00E+100"},
    {-1e-100, 1, "-1.0E-100"},
    {7000, 0, "+7E+03"},
    {0, 4, "+0.0000E+00"},
    {-0.0, 4, "+0.0000E+00"},
    // Decimals are taken in 0..17; 17 of them show that 0.1 is not exact.
    {7000, -3, "+7E+03"},
    {0.1, 17, "+1.00000000000000006E-01"},
    {0.1, 40, "+1.00000000000000006E-01"},
    {kInfinity, 4, "+9.9000E+37"},
    {-kInfinity, 4, "-9.9000E+37"},
    {std::numeric_limits<double>::quiet_NaN(), 4, "+9.9100E+37"},
};

struct Nr1Case {
  long long value;
  std::string_view expected;
};

// The smallest value has no positive counterpart in long long, so negating it before writing the
// digits would overflow.
const Nr1Case kNr1Cases[] = {
    {0, "0"},
    {1, "1"},
    {-3, "-3"},
    {255, "255"},
    {1234567, "1234567"},
    {std::numeric_limits<long long>::max(), "9223372036854775807"},
    {std::numeric_limits<long long>::min(), "-9223372036854775808"},
};

void expectTables() {
  for (const Nr3Case& c : kNr3Cases) {
    EXPECT_EQ(nr3(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
  }
  for (const Nr1Case& c : kNr1Cases) EXPECT_EQ(nr1(c.value), c.expected);
}

TEST(ResponseNumbers, Table) {
  expectTables();
}

TEST(ResponseNumbers, TableUnderADecimalCommaLocale) {
  // Kept as a copy, since a later setlocale() call may overwrite the string it returned.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A null result means the locale was left unchanged, so skipping needs no restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  expectTables();
  // The locale belongs to the whole process and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Quoted, DoublesDoubleQuotes) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"No error", R"("No error")"},
      {R"(say "hi")", R"("say ""hi""")"},
      {"it's; a, b", R"("it's; a, b")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.expected) << c.text;
}

TEST(AsciiResponse, WritesEveryByteBeyondPrintableAsciiInHex) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The NUL row gives its length, as a plain literal would end at the NUL. DEL (0x7F) is escaped,
  // while the tilde just below it is not.
  const Case cases[] = {
      {"+7.00000000E+03;1", "+7.00000000E+03;1"},
      {"-256,\"File name not found - /tmp/\xC3\xA9t\xC3\xA9.lib\"",
       "-256,\"File name not found - /tmp/\\xC3\\xA9t\\xC3\\xA9.lib\""},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {std::string_view("\0\x7F", 2), "\\x00\\x7F"},
      {"~ and space", "~ and space"},
  };
  for (const Case& c : cases) EXPECT_EQ(asciiResponse(c.text), c.expected) << c.text;
}

}  // namespace

}  // namespace fgx01::scpi
