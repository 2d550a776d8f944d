/*
 * Checks the sine, skew and sweep writers of WaveformTables against values worked out by hand,
 * along with the flag that tells whether the table holds a sine. Each test works on fresh objects,
 * runs one or more writers and then reads SourceTable() directly. Sine and skew are expected to
 * write entries 0 to 32000 and to leave 32001 to 32767 as they were, while the sweep also writes
 * the last entry. The parameterised suites take one struct per case, whose situation text names
 * the case in a failure.
 */
#include "waveforms/waveform_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace fgx01 {

namespace {

// Lies inside the sample range but differs from what the writers put at the entries checked
// against it, so an entry still holding it was not written.
constexpr std::int16_t kMarker = 12345;

struct SineEntryCase {
  const char* situation;
  std::size_t index;
  std::int16_t expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SineEntryCase; without it a failure would show the raw bytes of the struct.
void PrintTo(const SineEntryCase& c, std::ostream* out) {
  *out << c.situation;
}

class SineEntry : public ::testing::TestWithParam<SineEntryCase> {};

TEST_P(SineEntry, WorkedValue) {
  WaveformTables tables;
  tables.sine_count();
  EXPECT_EQ(tables.SourceTable()[GetParam().index], GetParam().expected);
}

// One period spans 32000 entries, so index i is i / 32000 of a turn: entry 4000 is sin(45 degrees)
// * 32766 = 23169.06, stored as 23169.
INSTANTIATE_TEST_SUITE_P(Period, SineEntry,
                         ::testing::Values(SineEntryCase{"start", 0, 0},
                                           SineEntryCase{"eighth", 4000, 23169},
                                           SineEntryCase{"quarter", 8000, 32766},
                                           SineEntryCase{"half", 16000, 0},
                                           SineEntryCase{"three quarters", 24000, -32766},
                                           SineEntryCase{"start of next period", 32000, 0}));

TEST(SineCount, SetsValidAndLeavesTheTailAlone) {
  WaveformTables tables;
  tables.SourceTable().fill(kMarker);
  tables.sine_count();
  EXPECT_TRUE(tables.SineTableValid);
  // A sine has 0 at entry 32000, so a marker left there would mean the loop stopped one entry
  // early.
  EXPECT_NE(tables.SourceTable()[32000], kMarker);
  EXPECT_EQ(tables.SourceTable()[32001], kMarker);
  EXPECT_EQ(tables.SourceTable()[32767], kMarker);
}

TEST(SineCount, EveryEntryWithinFullScale) {
  WaveformTables tables;
  tables.sine_count();
  const auto [low, high] =
      std::minmax_element(tables.SourceTable().begin(), tables.SourceTable().begin() + 32001);
  EXPECT_EQ(*low, -32766);
  EXPECT_EQ(*high, 32766);
}

TEST(SineCount, SecondRunGivesTheSameTable) {
  WaveformTables first;
  first.sine_count();
  WaveformTables second;
  second.sweep_count(1000, 10000);
  second.sine_count();
  // The tail is left out of the comparison: in second it still holds the end of the sweep, which
  // sine_count does not overwrite.
  EXPECT_TRUE(std::equal(first.SourceTable().begin(), first.SourceTable().begin() + 32001,
                         second.SourceTable().begin()));
}

TEST(EnsureSine, KeepsAValidTable) {
  WaveformTables tables;
  tables.sine_count();
  // Changing an entry by hand leaves SineTableValid set. A recomputation would put sin(2 pi * 100
  // / 32000) * 32766 = 643 here, so a surviving marker shows that ensureSine kept the table.
  tables.SourceTable()[100] = kMarker;
  tables.ensureSine();
  EXPECT_EQ(tables.SourceTable()[100], kMarker);
  EXPECT_TRUE(tables.SineTableValid);
}

TEST(EnsureSine, RecomputesAfterAnotherWriter) {
  WaveformTables tables;
  tables.skew_count();
  tables.ensureSine();
  EXPECT_TRUE(tables.SineTableValid);
  // These two entries tell the curves apart: the default skew ramp has 4 and -4 here, the sine its
  // two peaks.
  EXPECT_EQ(tables.SourceTable()[8000], 32766);
  EXPECT_EQ(tables.SourceTable()[24000], -32766);
}

struct SkewCase {
  const char* situation;
  std::int32_t skewPercent;
  std::size_t index;
  std::int16_t expected;
};

void PrintTo(const SkewCase& c, std::ostream* out) {
  *out << c.situation;
}

class SkewEntry : public ::testing::TestWithParam<SkewCase> {};

TEST_P(SkewEntry, Ramp) {
  WaveformTables tables;
  // Has to be set before skew_count, which works from it. At 50 %, entry 7999 has had 8000 steps
  // of 4.09575, 32766 in all, and reaches 0; entry 32000 would come to -32770 and is held at
  // -32766.
  tables.SkewPercent = GetParam().skewPercent;
  tables.skew_count();
  EXPECT_EQ(tables.SourceTable()[GetParam().index], GetParam().expected);
}

// At 50 %: x starts at -32766 and moves by 4.09575 before every entry, up for i < 16000.
// At 10 %: x starts at (0.5 - 0.1) * 2 * 32766 - 32766 = -6553.2.
INSTANTIATE_TEST_SUITE_P(Duty, SkewEntry,
                         ::testing::Values(SkewCase{"50 % first entry", 50, 0, -32762},
                                           SkewCase{"50 % zero crossing", 50, 7999, 0},
                                           SkewCase{"50 % first positive", 50, 8000, 4},
                                           SkewCase{"50 % peak", 50, 15999, 32766},
                                           SkewCase{"50 % first step down", 50, 16000, 32762},
                                           SkewCase{"50 % falling through zero", 50, 24000, -4},
                                           SkewCase{"50 % limited at the end", 50, 32000, -32766},
                                           SkewCase{"10 % first entry", 10, 0, -6549},
                                           SkewCase{"10 % zero crossing", 10, 1599, 0},
                                           SkewCase{"10 % first positive", 10, 1600, 4},
                                           SkewCase{"10 % rising", 10, 8000, 26217},
                                           SkewCase{"10 % limited at the top", 10, 15999, 32766}));

TEST(SkewCount, ClearsValidAndLeavesTheTailAlone) {
  WaveformTables tables;
  tables.sine_count();
  tables.SourceTable()[32001] = kMarker;
  tables.SourceTable()[32767] = kMarker;
  tables.skew_count();
  EXPECT_FALSE(tables.SineTableValid);
  EXPECT_EQ(tables.SourceTable()[32001], kMarker);
  EXPECT_EQ(tables.SourceTable()[32767], kMarker);
}

TEST(SkewCount, FiftyPercentIsPositiveForHalfThePeriod) {
  WaveformTables tables;
  tables.skew_count();
  const auto& source = tables.SourceTable();
  // Relies on the default skew of 50 %. From the peak at entry 15999, 8000 steps down bring entry
  // 23999 back to 0, so the strictly positive stretch is 8000 to 23998: 15999 entries.
  EXPECT_EQ(std::count_if(source.begin() + 8000, source.begin() + 23999,
                          [](std::int16_t v) { return v > 0; }),
            15999);
  EXPECT_TRUE(
      std::all_of(source.begin(), source.begin() + 8000, [](std::int16_t v) { return v <= 0; }));
  EXPECT_TRUE(std::all_of(source.begin() + 24000, source.begin() + 32001,
                          [](std::int16_t v) { return v < 0; }));
}

TEST(SweepCount, ChirpBeginsAtZeroAndGoesNegative) {
  WaveformTables tables;
  tables.sweep_count(1000, 10000);
  const auto& source = tables.SourceTable();
  EXPECT_EQ(source[0], 0);
  // With f near 2, each entry advances the phase by about 2 pi * 2 / 32767, or 12.57 in sample
  // units; multiples of that, rounded and negated, give -13, -25, -38 and -50.
  EXPECT_EQ(source[1], -13);
  EXPECT_EQ(source[2], -25);
  EXPECT_EQ(source[3], -38);
  EXPECT_EQ(source[4], -50);
}

TEST(SweepCount, FillsAllEntriesAndClearsValid) {
  WaveformTables tables;
  tables.sine_count();
  tables.SourceTable().fill(kMarker);
  tables.sweep_count(1000, 10000);
  EXPECT_FALSE(tables.SineTableValid);
  // At the last entry f has grown to 2 + 32767 * 18 / 65534 = 11: sin(22 pi) = 0.
  EXPECT_EQ(tables.SourceTable()[32767], 0);
}

TEST(SweepCount, ExchangedFrequenciesStartFast) {
  WaveformTables tables;
  tables.sweep_count(10000, 1000);
  // d = 500, f = 20 and falls: entry 1 = -nearest(sin(2 pi * 19.99973 / 32767) * 32766).
  EXPECT_EQ(tables.SourceTable()[1], -126);
}

// Sign changes between successive non-zero entries in [from, to).
int signChanges(const SourceSamples& source, std::size_t from, std::size_t to) {
  int changes = 0;
  int lastSign = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int sign = (source[i] > 0) - (source[i] < 0);
    // Zeros are skipped without touching lastSign; otherwise the 0 that closes a sweep would count
    // as one more change, and the equal-frequency test would see 4 instead of 3.
    if (sign == 0) continue;
    if (lastSign != 0 && sign != lastSign) ++changes;
    lastSign = sign;
  }
  return changes;
}

TEST(SweepCount, EqualFrequenciesGiveTwoCycles) {
  WaveformTables tables;
  tables.sweep_count(440, 440);
  const auto& source = tables.SourceTable();
  // f stays 2: the phase is 2 * i / 32767 cycles, a quarter cycle near entry 4096.
  EXPECT_EQ(source[4096], -32766);
  EXPECT_EQ(source[12288], 32766);
  // Half cycles end at 0.5, 1 and 1.5 cycles; the one at 2 cycles is the last entry, 0.
  EXPECT_EQ(signChanges(source, 0, kTableEntries), 3);
}

struct CycleCase {
  const char* situation;
  double start;
  double stop;
  int firstQuarterChanges;
  int lastQuarterChanges;
};

void PrintTo(const CycleCase& c, std::ostream* out) {
  *out << c.situation;
}

class SweepCycles : public ::testing::TestWithParam<CycleCase> {};

// The phase is i * f(i) / 32767 cycles with f(i) = f0 + i * 18 / 65534. Upward (f0 = 2) it
// reaches 8192 * 4.25 / 32767 = 1.06 cycles after the first quarter and runs from
// 24575 * 8.75 / 32767 = 6.56 to 11 cycles over the last one; downward (f0 = 20, falling) it
// reaches 8192 * 17.75 / 32767 = 4.44 and runs from 24575 * 13.25 / 32767 = 9.94 to 11.
TEST_P(SweepCycles, SignChangesPerQuarter) {
  WaveformTables tables;
  tables.sweep_count(GetParam().start, GetParam().stop);
  EXPECT_EQ(signChanges(tables.SourceTable(), 0, 8192), GetParam().firstQuarterChanges);
  EXPECT_EQ(signChanges(tables.SourceTable(), 24575, kTableEntries), GetParam().lastQuarterChanges);
}

INSTANTIATE_TEST_SUITE_P(Directions, SweepCycles,
                         ::testing::Values(CycleCase{"upward", 1000, 10000, 2, 8},
                                           CycleCase{"downward", 10000, 1000, 8, 2}));

}  // namespace

}  // namespace fgx01
