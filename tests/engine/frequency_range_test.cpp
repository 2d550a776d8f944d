/*
 * Checks the table of eight frequency ranges, looked up by codes 1 to 8, and the conversion of a
 * setting from its range's unit to hertz. Range 1 counts in millihertz, 7 and 8 in kilohertz, the
 * others in hertz.
 */
#include "engine/frequency_range.h"

#include <gtest/gtest.h>

#include <string>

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
    // Stops the test before a null row is dereferenced below.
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
  // Runs of blanks are easy to miscount in a literal, so the lengths are checked as numbers: 1 + 3
  // + 7 = 11 for kHz.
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
  // Exact equality, not closeness: the result must be the long double nearest to 0.05, as one
  // division by 1000 gives it.
  EXPECT_EQ(frequencyInHertz(1, 50), 50.0L / 1000);
  for (int code = 2; code <= 6; ++code) EXPECT_EQ(frequencyInHertz(code, 123.25L), 123.25L);
  EXPECT_EQ(frequencyInHertz(7, 12.5L), 12500.0L);
  EXPECT_EQ(frequencyInHertz(8, 1000), 1000000.0L);
}

TEST(FrequencyRange, EveryRangeSpansOneDecade) {
  for (const FrequencyRange& range : kFrequencyRanges) {
    // Allows for rounding, since a minimum such as 0.05 has no exact binary form.
    EXPECT_DOUBLE_EQ(range.maximum, 10 * range.minimum) << range.code;
  }
}

}  // namespace
