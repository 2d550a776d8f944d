/*
 * Checks the table of eight frequency ranges and the functions built around it. frequencyInHertz
 * and frequencyInRangeUnit convert a value between a range's unit and hertz and must undo each
 * other exactly at the points tested, while rangeHoldingHertz goes from a frequency to the code of
 * its range. Values are compared as long doubles without tolerance, so a change in the order or
 * kind of arithmetic can break a case by its last bit.
 */
#include "generator/frequency_range.h"

#include <gtest/gtest.h>

#include <string>

namespace fgx01 {

namespace {

TEST(FrequencyRange, TableRows) {
  struct Row {
    int code;
    std::string caption;
    std::string unit;
    double minimum;
    double maximum;
    int decimals;
  };
  const Row rows[] = {
      {8, "1M", " kHz       ", 100, 1000, 2},   {7, "100k", " kHz       ", 10, 100, 3},
      {6, "10k", " Hz       ", 1000, 10000, 1}, {5, "1kHz", " Hz       ", 100, 1000, 2},
      {4, "100Hz", " Hz       ", 10, 100, 3},   {3, "10Hz", " Hz       ", 1, 10, 4},
      {2, "0.5Hz", " Hz       ", 0.05, 0.5, 5}, {1, "0.05Hz", " mHz    ", 5, 50, 3},
  };
  for (const Row& row : rows) {
    const FrequencyRange* range = frequencyRange(row.code);
    // The row must exist before the fields below are read through the pointer.
    ASSERT_NE(range, nullptr) << row.code;
    EXPECT_EQ(range->code, row.code);
    EXPECT_EQ(range->buttonCaption, row.caption);
    EXPECT_EQ(range->unitText, row.unit) << row.code;
    EXPECT_EQ(range->minimum, row.minimum);
    EXPECT_EQ(range->maximum, row.maximum);
    EXPECT_EQ(range->readoutDecimals, row.decimals);
  }
}

TEST(FrequencyRange, UnitTextsHaveTheirExactBlanks) {
  // The readout text carries its padding in the table, and these counts catch a blank lost or
  // added there.
  EXPECT_EQ(std::string(frequencyRange(8)->unitText).size(), 11u);  // blank, kHz, seven blanks
  EXPECT_EQ(std::string(frequencyRange(5)->unitText).size(), 10u);  // blank, Hz, seven blanks
  EXPECT_EQ(std::string(frequencyRange(1)->unitText).size(), 8u);   // blank, mHz, four blanks
}

TEST(FrequencyRange, CodesOutsideTheTableHaveNoRow) {
  EXPECT_EQ(frequencyRange(0), nullptr);
  EXPECT_EQ(frequencyRange(9), nullptr);
  EXPECT_EQ(frequencyRange(-1), nullptr);
}

TEST(FrequencyRange, SettingInHertz) {
  EXPECT_EQ(frequencyInHertz(1, 50), 0.05L);
  // Dividing by 1000 gives the long double nearest to 0.05; multiplying by a rounded 0.001 might
  // miss it in the last bit.
  EXPECT_EQ(frequencyInHertz(1, 50), 50.0L / 1000);
  for (int code = 2; code <= 6; ++code) EXPECT_EQ(frequencyInHertz(code, 123.25L), 123.25L);
  EXPECT_EQ(frequencyInHertz(7, 12.5L), 12500.0L);
  EXPECT_EQ(frequencyInHertz(8, 1000), 1000000.0L);
}

// Each range's ends and one value inside, in the range's unit and in hertz: "0.05Hz" counts in
// millihertz, "100k" and "1M" in kilohertz, the others in hertz.
TEST(FrequencyRange, HertzAndRangeUnitBothWays) {
  struct Case {
    int code;
    long double inUnit;
    long double hertz;
  };
  const Case cases[] = {
      {1, 5, 0.005L},    {1, 20, 0.02L},          {1, 50, 0.05L},
      {2, 0.05L, 0.05L}, {2, 0.25L, 0.25L},       {2, 0.5L, 0.5L},
      {3, 1, 1},         {3, 2.5L, 2.5L},         {3, 10, 10},
      {4, 10, 10},       {4, 12.3456L, 12.3456L}, {4, 100, 100},
      {5, 100, 100},     {5, 550, 550},           {5, 1000, 1000},
      {6, 1000, 1000},   {6, 2500, 2500},         {6, 10000, 10000},
      {7, 10, 10000},    {7, 12.5L, 12500},       {7, 100, 100000},
      {8, 100, 100000},  {8, 437.25L, 437250},    {8, 1000, 1000000},
  };
  for (const Case& c : cases) {
    // Each row is used in both directions: 437.25 in range 8 gives 437 250 Hz, and 437 250 Hz
    // gives 437.25 back. The casts to double affect just the failure message.
    EXPECT_EQ(frequencyInHertz(c.code, c.inUnit), c.hertz)
        << "range " << c.code << ", " << static_cast<double>(c.inUnit);
    EXPECT_EQ(frequencyInRangeUnit(c.hertz, c.code), c.inUnit)
        << "range " << c.code << ", " << static_cast<double>(c.hertz) << " Hz";
  }
}

// The table's own ends, held as doubles, go to hertz and back unchanged.
TEST(FrequencyRange, RangeEndsComeBackFromHertz) {
  for (const FrequencyRange& range : kFrequencyRanges) {
    // Widening a double such as 0.05 keeps its rounding error, so this end differs from the
    // literal 0.05L wherever long double is the wider type.
    for (const long double end :
         {static_cast<long double>(range.minimum), static_cast<long double>(range.maximum)}) {
      EXPECT_EQ(frequencyInRangeUnit(frequencyInHertz(range.code, end), range.code), end)
          << "range " << range.code << ", " << static_cast<double>(end);
    }
  }
}

TEST(FrequencyRange, CodesOutsideTheTableLeaveTheValueUnchanged) {
  // An unknown code acts like a range in hertz, so the result does not reveal a bad code;
  // frequencyRange does, by returning null.
  for (const int code : {0, 9, -1}) {
    EXPECT_EQ(frequencyInHertz(code, 12.5L), 12.5L) << code;
    EXPECT_EQ(frequencyInRangeUnit(12.5L, code), 12.5L) << code;
  }
}

TEST(FrequencyRange, EveryRangeSpansOneDecade) {
  for (const FrequencyRange& range : kFrequencyRanges) {
    EXPECT_DOUBLE_EQ(range.maximum, 10 * range.minimum) << range.code;
  }
}

}  // namespace

}  // namespace fgx01

namespace fgx01 {

TEST(FrequencyRange, TheRangeThatHoldsAFrequency) {
  struct Case {
    long double hertz;
    std::optional<int> code;
  };
  // Where two ranges meet, the higher one holds the shared end: 10 Hz is in 4, not 3. An end with
  // no range starting there stays in its own, as 0.5 Hz in 2 and 1 MHz in 8. Between 0.5 and 1 Hz,
  // and outside the table, there is no code. The 0.05L case is delicate: the table's double 0.05
  // is slightly larger than 0.05L where long double is wider, yet range 2 must hold it.
  const Case cases[] = {
      {0.004L, std::nullopt},
      {0.005L, 1},
      {0.0499L, 1},
      {0.05L, 2},
      {0.5L, 2},
      {0.7L, std::nullopt},
      {0.999L, std::nullopt},
      {1, 3},
      {9.99L, 3},
      {10, 4},
      {99.9L, 4},
      {100, 5},
      {999, 5},
      {1000, 6},
      {7000, 6},
      {9999, 6},
      {10000, 7},
      {99999, 7},
      {100000, 8},
      {500000, 8},
      {1000000, 8},
      {1000001, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rangeHoldingHertz(c.hertz), c.code) << static_cast<double>(c.hertz);
  }
}

}  // namespace fgx01
