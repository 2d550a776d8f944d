/*
 * Checks how one TAB-separated line becomes a step with numbers, and how those numbers become a
 * range, clamped values and a timing. The line tests feed texts to readStepLine() and look at the
 * kind it returns, the field texts it keeps and the values it reads. The other tests hand numbers
 * straight to the helpers that work on a step after reading. No state passes from one test to the
 * next, so a row of a case table can be added or dropped by itself.
 */
#include "waveforms/sequence_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

namespace fgx01 {

namespace {

// Widens char by char without decoding UTF-8, so only ASCII arrives as written. Tests that need
// one exact non-ASCII character pass a u"" literal to readStepNumber() instead.
std::u16string u16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

StepLine read(const std::string& line) {
  return readStepLine(u16(line));
}

// The way back from u16(), again for ASCII only, so that a failed comparison prints a plain
// string.
std::string narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The values compare with == because 2.5 and the whole numbers here are exact in binary; a row
// with a value such as 0.1 would need the L suffix to match.
TEST(SequenceStep, DefaultRowsReadAsFiveNumbers) {
  struct Case {
    std::string line;
    int function;
    long double frequency, offset, voltage, time;
  };
  const Case cases[] = {
      {"1\t1000\t0\t10\t10", 1, 1000, 0, 10, 10},
      {"2\t200\t2.5\t5\t10", 2, 200, 2.5L, 5, 10},
      {"3\t100\t-2.5\t5\t10", 3, 100, -2.5L, 5, 10},
  };
  for (const Case& c : cases) {
    const StepLine step = read(c.line);
    ASSERT_EQ(step.kind, StepLineKind::Step) << c.line;
    EXPECT_EQ(step.values.functionCode, c.function) << c.line;
    EXPECT_EQ(step.values.frequency, c.frequency) << c.line;
    EXPECT_EQ(step.values.offset, c.offset) << c.line;
    EXPECT_EQ(step.values.voltage, c.voltage) << c.line;
    EXPECT_EQ(step.values.time, c.time) << c.line;
  }
  const StepLine second = read("2\t200\t2.5\t5\t10");
  EXPECT_EQ(second.fields, (StepFields{u"2", u"200", u"2.5", u"5", u"10"}));
}

TEST(SequenceStep, TimeWithACommaLastsFifteenHundredMsAndCountsFromTwo) {
  const StepLine step = read("1\t1000\t0\t10\t1,5");
  ASSERT_EQ(step.kind, StepLineKind::Step);
  EXPECT_EQ(step.values.time, 1.5L);
  EXPECT_EQ(step.fields[4], u"1.5");
  // 1.5 s times 1000 is the interval, while the countdown rounds 1.5 to a whole 2, so the two need
  // not agree.
  EXPECT_EQ(stepIntervalMs(step.values.time), 1500);
  EXPECT_EQ(stepCountdown(step.values.time), 2);
}

// Ties go to the even neighbour: 1.5 and 2.5 both give 2, 0.5 gives 0 and 3.5 gives 4. Codes
// beyond an int stop at INT_MAX or INT_MIN. The code itself is kept as read; it is
// playedWaveformCode() that turns everything outside 1 to 3 into 1.
TEST(SequenceStep, FunctionIsRoundedTiesToEvenAndAnythingElseIsSine) {
  struct Case {
    std::string function;
    int code;
    bool basic;
    int played;
  };
  const Case cases[] = {
      {"1", 1, true, 1},    {"2", 2, true, 2},           {"3", 3, true, 3},
      {"2.5", 2, true, 2},  {"2,5", 2, true, 2},         {"1.5", 2, true, 2},
      {"3.5", 4, false, 1}, {"0.5", 0, false, 1},        {"0", 0, false, 1},
      {"4", 4, false, 1},   {"7", 7, false, 1},          {"-1", -1, false, 1},
      {"2.49", 2, true, 2}, {"1e30", INT_MAX, false, 1}, {"-1e30", INT_MIN, false, 1},
  };
  for (const Case& c : cases) {
    // 1000 Hz keeps the rows with code 2 clear of the limit for squares, which would end the
    // reading before the other fields.
    const StepLine step = read(c.function + "\t1000\t0\t5\t1");
    ASSERT_EQ(step.kind, StepLineKind::Step) << c.function;
    EXPECT_EQ(step.values.functionCode, c.code) << c.function;
    EXPECT_EQ(isBasicWaveformCode(step.values.functionCode), c.basic) << c.function;
    EXPECT_EQ(playedWaveformCode(step.values.functionCode), c.played) << c.function;
  }
}

// Each lower bound belongs to the higher range: 1000 gives 6 and 999.99 gives 5. An empty optional
// means that no range is pressed, from 0.5 inclusive up to but excluding 1. Zero and negative
// frequencies fall into range 1. The last row needs a long double with a wider exponent than
// double.
TEST(SequenceStep, RangeFollowsTheFrequencyAndStaysFromHalfAHertzToOne) {
  struct Case {
    long double hertz;
    std::optional<int> range;
  };
  const Case cases[] = {
      {2000000, 8}, {1000000, 8}, {100000, 8}, {99999.99L, 7}, {10000, 7},   {9999.9L, 6},
      {1000, 6},    {999.99L, 5}, {100, 5},    {99.9L, 4},     {10, 4},      {9.99L, 3},
      {1, 3},       {0.999L, {}}, {0.7L, {}},  {0.5L, {}},     {0.4999L, 2}, {0.05L, 2},
      {0.0499L, 1}, {0, 1},       {-5, 1},     {-1e4000L, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rangeCodeForStepFrequency(c.hertz), c.range) << static_cast<double>(c.hertz);
  }
}

// The limits are 1 to 1000000 Hz, -2.5 to 2.5 V of offset and 0.1 to 10 V, ends included. Values
// out of range are moved to the nearer end and the line is not refused, which holds for negative
// and huge input too.
TEST(SequenceStep, ValuesAreClampedAfterReading) {
  struct Case {
    long double frequency, offset, voltage;
    long double wantFrequency, wantOffset, wantVoltage;
  };
  const Case cases[] = {
      {1000, 0, 10, 1000, 0, 10},
      {0.7L, 0, 5, 1, 0, 5},
      {2000000, 0, 5, 1000000, 0, 5},
      {-3, 0, 5, 1, 0, 5},
      {1000, -4, 20, 1000, -2.5L, 10},
      {1000, 4, 0.05L, 1000, 2.5L, 0.1L},
      {1000, 2.5L, 0.1L, 1000, 2.5L, 0.1L},
      {1000, -2.5L, -3, 1000, -2.5L, 0.1L},
      {1e4000L, -1e4000L, 1e4000L, 1000000, -2.5L, 10},
  };
  for (const Case& c : cases) {
    StepValues values;
    values.frequency = c.frequency;
    values.offset = c.offset;
    values.voltage = c.voltage;
    const ClampedStep clamped = clampStepValues(values);
    EXPECT_EQ(clamped.frequency, c.wantFrequency);
    EXPECT_EQ(clamped.offset, c.wantOffset);
    EXPECT_EQ(clamped.voltage, c.wantVoltage);
  }
}

// Range 1 counts in millihertz, so 0.02 Hz becomes 20; ranges 7 and 8 count in kilohertz, so 50000
// Hz becomes 50; ranges 2, 3 and 6 leave the hertz as they are.
TEST(SequenceStep, FrequencyIsExpressedInTheUnitOfTheRange) {
  EXPECT_EQ(frequencyInRangeUnit(0.02L, 1), 20);
  EXPECT_EQ(frequencyInRangeUnit(0.2L, 2), 0.2L);
  EXPECT_EQ(frequencyInRangeUnit(5, 3), 5);
  EXPECT_EQ(frequencyInRangeUnit(1000, 6), 1000);
  EXPECT_EQ(frequencyInRangeUnit(50000, 7), 50);
  EXPECT_EQ(frequencyInRangeUnit(1000000, 8), 1000);
}

// The row with two blanks before, inside and after "10" also shows which blanks go. Taking five
// from the left leaves "10 ", which is no number; taking them from the right would leave " 10",
// which reads as 10.
TEST(SequenceStep, UpToFiveBlanksOfAFieldAreRemoved) {
  struct Case {
    std::string field;
    std::optional<long double> value;
  };
  const Case cases[] = {
      {"  10 ", 10},     // two blanks, 10 and one blank
      {"1 0", 10},       // the blank goes, the digits join
      {"1     0", 10},   // five blanks inside
      {"10     ", 10},   // five blanks after
      {"     10", 10},   // five blanks before
      {"1      0", {}},  // a sixth blank inside stays
      {"10      ", {}},  // a sixth blank after stays
      {"  1  0  ", {}},  // six blanks: the sixth, after the number, stays
      {"      10", 10},  // six before: the one left leads, which a number may do
      {"   ", {}},       // blanks only
  };
  for (const Case& c : cases) {
    const StepLine step = read("1\t1000\t0\t" + c.field + "\t1");
    if (c.value) {
      ASSERT_EQ(step.kind, StepLineKind::Step) << '"' << c.field << '"';
      EXPECT_EQ(step.values.voltage, *c.value) << '"' << c.field << '"';
    } else {
      EXPECT_EQ(step.kind, StepLineKind::NotANumber) << '"' << c.field << '"';
    }
  }
  // Each field has its own five.
  const StepLine all = read("  1  \t 1 0 0 0 \t  0  \t 5    \t   1 ");
  ASSERT_EQ(all.kind, StepLineKind::Step);
  EXPECT_EQ(all.fields, (StepFields{u"1", u"1000", u"0", u"5", u"1"}));
}

// Nine is the shortest possible step: five fields of one character and four TABs. The length is
// tested before the TABs are looked for, so eight blanks end the list while nine blanks are a line
// without separators.
TEST(SequenceStep, ALineShorterThanNineCharactersEndsTheList) {
  EXPECT_EQ(read("").kind, StepLineKind::EndOfList);
  EXPECT_EQ(read("1\t1\t1\t1").kind, StepLineKind::EndOfList);
  EXPECT_EQ(read("1\t1\t1\t10").kind, StepLineKind::EndOfList);
  EXPECT_EQ(read("        ").kind, StepLineKind::EndOfList);
  EXPECT_EQ(read("1\t1\t1\t1\t1").kind, StepLineKind::Step);
  EXPECT_EQ(read("         ").kind, StepLineKind::MissingSeparator);
}

// Blanks and commas do not separate fields, and three TABs are not enough, wherever the missing
// one belongs.
TEST(SequenceStep, FewerThanFourTabsIsAMissingSeparator) {
  for (const std::string line : {"1 1000 0 10 10", "1\t1000\t0 10\t10", "1\t1000\t0\t10 10",
                                 "1000000000\t100", "1,1000,0,10,10"}) {
    EXPECT_EQ(read(line).kind, StepLineKind::MissingSeparator) << line;
  }
}

// The rows spoil different fields: a letter, an empty text, a second point, or a TAB that ends up
// inside the time. The words nan and inf are refused as well, and 1e5000 is too large for a long
// double, while 1e4000 can still be read.
TEST(SequenceStep, TheFirstFieldThatIsNotANumberStopsTheReading) {
  for (const std::string line :
       {"x\t1000\t0\t10\t10", "1\t1OOO\t0\t10\t10", "1\t1000\t\t10\t10", "1\t1000\t0\t10V\t10",
        "1\t1000\t0\t10\t10s", "1\t1000\t0\t10\t10\t", "1\t1000\t0\t10\t1.5.0",
        "1\t1000\t0\t10\tnan", "1\t1000\t0\t10\tinf", "1\t1e5000\t0\t10\t10"}) {
    EXPECT_EQ(read(line).kind, StepLineKind::NotANumber) << line;
  }
  // The texts are there to be shown even so.
  EXPECT_EQ(read("1\t1OOO\t0\t10\t10").fields, (StepFields{u"1", u"1OOO", u"0", u"10", u"10"}));
}

// An ordinary blank may lead a number, but a no-break space may not, and digits from outside ASCII
// do not count as digits.
TEST(SequenceStep, NumbersAreReadInAsciiOnly) {
  EXPECT_EQ(readStepNumber(u"12"), 12);
  EXPECT_EQ(readStepNumber(u"\uFF11\uFF12"), std::nullopt);  // full-width digits
  EXPECT_EQ(readStepNumber(u"\u00A012"), std::nullopt);      // no-break space
  EXPECT_EQ(readStepNumber(u"1\u00B2"), std::nullopt);
  EXPECT_EQ(read("1\t1000\t0\t10\t10\u00A0").kind, StepLineKind::NotANumber);
}

// The check uses the rounded function code, so 2.4 counts as a square and 2.6, which rounds to 3,
// does not. It needs both the function and the frequency, so a text that is no number in either of
// them is reported first.
TEST(SequenceStep, SquareAboveOneHundredKilohertzIsRefusedRightAfterTheFrequency) {
  EXPECT_EQ(read("2\t150000\t0\t5\t1").kind, StepLineKind::SquareTooFast);
  EXPECT_EQ(read("2\t100000.001\t0\t5\t1").kind, StepLineKind::SquareTooFast);
  EXPECT_EQ(read("2.4\t150000\t0\t5\t1").kind, StepLineKind::SquareTooFast);
  // Before the offset is read.
  EXPECT_EQ(read("2\t150000\tabc\t5\t1").kind, StepLineKind::SquareTooFast);
  EXPECT_EQ(read("2\tabc\t0\t5\t1").kind, StepLineKind::NotANumber);
  EXPECT_EQ(read("x\t150000\t0\t5\t1").kind, StepLineKind::NotANumber);

  // The limit itself is allowed; the refusal starts just above it, at 100000.001 in the rows
  // before.
  const StepLine exactly = read("2\t100000\t0\t5\t1");
  ASSERT_EQ(exactly.kind, StepLineKind::Step);
  EXPECT_EQ(exactly.values.frequency, 100000);
  for (const std::string line : {"1\t150000\t0\t5\t1", "3\t150000\t0\t5\t1", "2.5\t99999\t0\t5\t1",
                                 "2.6\t150000\t0\t5\t1"}) {
    EXPECT_EQ(read(line).kind, StepLineKind::Step) << line;
  }
}

// With a 4 in the function text, the time ends at the next TAB; otherwise it runs to the end of
// the line and a further TAB spoils it.
TEST(SequenceStep, ADigitFourInTheFunctionLetsTextFollowTheTime) {
  const StepLine four = read("4\t1000\t0\t5\t1\tcomment");
  ASSERT_EQ(four.kind, StepLineKind::Step);
  EXPECT_EQ(four.values.time, 1);
  EXPECT_EQ(four.fields[4], u"1");
  EXPECT_EQ(four.values.functionCode, 4);

  const StepLine fourteen = read("14\t1000\t0\t5\t2\tx\ty");
  ASSERT_EQ(fourteen.kind, StepLineKind::Step);
  EXPECT_EQ(fourteen.values.time, 2);

  // The text decides and not the code: 0.4 rounds to 0, yet its digit 4 still lets the time end at
  // the TAB.
  const StepLine pointFour = read("0.4\t1000\t0\t5\t3\t");
  ASSERT_EQ(pointFour.kind, StepLineKind::Step);
  EXPECT_EQ(pointFour.values.functionCode, 0);
  EXPECT_EQ(pointFour.values.time, 3);

  EXPECT_EQ(read("1\t1000\t0\t5\t1\tcomment").kind, StepLineKind::NotANumber);
  EXPECT_EQ(read("1\t1000\t0\t5\t1\t").kind, StepLineKind::NotANumber);
  // Without a further TAB the time is the whole rest, as for any row.
  EXPECT_EQ(read("4\t1000\t0\t5\t1 comment").kind, StepLineKind::NotANumber);
}

TEST(SequenceStep, OnlyTwentyCharactersOfAFieldAreRead) {
  // 17 zeros and 1000: 21 characters, of which 17 zeros and 100 are read.
  const StepLine frequency = read("1\t" + std::string(17, '0') + "1000\t0\t5\t1");
  ASSERT_EQ(frequency.kind, StepLineKind::Step);
  EXPECT_EQ(frequency.values.frequency, 100);
  EXPECT_EQ(frequency.fields[1].size(), 20u);

  // 16 zeros and 1000 make exactly 20 characters, so nothing is cut and the full 1000 is read.
  const StepLine sixteen = read("1\t" + std::string(16, '0') + "1000\t0\t5\t1");
  ASSERT_EQ(sixteen.kind, StepLineKind::Step);
  EXPECT_EQ(sixteen.values.frequency, 1000);

  // 22 digits are cut to 20. The number left is below 2^64, so a long double with a 64-bit
  // mantissa holds it exactly and == is a fair test.
  const StepLine time = read("1\t1000\t0\t5\t1234567890123456789012");
  ASSERT_EQ(time.kind, StepLineKind::Step);
  EXPECT_EQ(narrow(time.fields[4]), "12345678901234567890");
  EXPECT_EQ(time.values.time, 12345678901234567890.0L);

  // The blanks are removed after the cut: the five leading blanks take room from the number.
  const StepLine blanks = read("1\t1000\t0\t5\t     123456789012345678");
  // Of 5 blanks and 18 digits the cut keeps 5 blanks and 15 digits.
  ASSERT_EQ(blanks.kind, StepLineKind::Step);
  EXPECT_EQ(narrow(blanks.fields[4]), "123456789012345");
}

TEST(SequenceStep, OnlyTheFirstHundredCharactersOfALineAreRead) {
  // "1", TAB, zeros and 1000, then TAB 0 TAB 5 TAB 1: 8 + zeros + 4 characters.
  const auto line = [](std::size_t zeros) {
    return "1\t" + std::string(zeros, '0') + "1000\t0\t5\t1";
  };
  ASSERT_EQ(line(88).size(), 100u);
  // The frequency field is itself cut to 20 characters, all zeros here, and reads as 0. That is
  // still a number, so the kinds below differ only through the cut of the line.
  EXPECT_EQ(read(line(88)).kind, StepLineKind::Step);              // the time "1" is character 100
  EXPECT_EQ(read(line(89)).kind, StepLineKind::NotANumber);        // the time falls off: empty
  EXPECT_EQ(read(line(90)).kind, StepLineKind::MissingSeparator);  // so does the last TAB
  EXPECT_EQ(cutStepLine(u16(line(90))).size(), 100u);
}

// The five are counted over the whole line and not per field; here each field uses up one of them.
TEST(SequenceStep, OnlyTheFirstFiveCommasOfALineBecomePoints) {
  const StepLine five = read("1,0\t1000,0\t0,5\t5,5\t1,5");
  ASSERT_EQ(five.kind, StepLineKind::Step);
  EXPECT_EQ(five.fields, (StepFields{u"1.0", u"1000.0", u"0.5", u"5.5", u"1.5"}));
  EXPECT_EQ(five.values.offset, 0.5L);
  EXPECT_EQ(five.values.voltage, 5.5L);

  // This time is no number whether the sixth comma is replaced or not, so it is the kept text that
  // shows where replacing stops.
  const StepLine six = read("1\t1000\t0\t5\t1,2,3,4,5,6,7");
  EXPECT_EQ(six.kind, StepLineKind::NotANumber);
  EXPECT_EQ(narrow(six.fields[4]), "1.2.3.4.5.6,7");
}

// A time of zero or less has no interval, which is different from an interval of 0: 0.0004 s is
// positive and rounds to 0 ms. The countdown rounds ties to even, so 2.5 gives 2 and -3.5 gives
// -4. Both results stop at the limits of int.
TEST(SequenceStep, TimingOfAStep) {
  struct Case {
    long double time;
    std::optional<int> interval;
    int countdown;
  };
  const Case cases[] = {
      {10, 10000, 10},
      {1.5L, 1500, 2},
      {2.5L, 2500, 2},
      {0.2L, 200, 0},
      {0.5L, 500, 0},
      {0.0004L, 0, 0},
      {0, {}, 0},
      {-1, {}, -1},
      {-1.5L, {}, -2},
      {-3.5L, {}, -4},
      {1e10L, INT_MAX, INT_MAX},
      {-1e10L, {}, INT_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepIntervalMs(c.time), c.interval) << static_cast<double>(c.time);
    EXPECT_EQ(stepCountdown(c.time), c.countdown) << static_cast<double>(c.time);
  }
}

// Frequencies beyond the range of double end at its largest finite value, with their sign, and do
// not become infinite. The last check takes 1e4000 through the reading first, which lets it pass.
TEST(SequenceStep, AStoredFrequencyIsAlwaysAFiniteDouble) {
  EXPECT_EQ(storedFrequencySetting(1000), 1000.0);
  EXPECT_EQ(storedFrequencySetting(0.7L), 0.7);
  EXPECT_EQ(storedFrequencySetting(1e4000L), std::numeric_limits<double>::max());
  EXPECT_EQ(storedFrequencySetting(-1e4000L), -std::numeric_limits<double>::max());
  const StepLine huge = read("1\t1e4000\t0\t5\t1");
  ASSERT_EQ(huge.kind, StepLineKind::Step);
  EXPECT_EQ(storedFrequencySetting(huge.values.frequency), std::numeric_limits<double>::max());
}

}  // namespace

}  // namespace fgx01
