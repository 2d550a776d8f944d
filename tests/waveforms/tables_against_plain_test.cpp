/*
 * Runs the table code and its plain long double counterpart on equal input and compares the
 * results entry by entry. The first tests take the sine and the chirp alone, then the error of the
 * chirp's double estimate. The laske() tests record both tables through the Curve hook and compare
 * them there and again at the end. The last tests build samples and amplitudes whose preview
 * values lie on or beside a half, where rounding is most easily lost. Both sides must start from
 * the same state, or a difference says nothing about the code under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "plain_laske.h"
#include "waveforms/laske.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// The tables are the output: every entry of SourceTable and PreviewTable must come out as the
// plain long double code in plain_laske.cpp has it.
namespace {

// The ends of a sweep in hertz, as doubles like the arguments of sweep_count(); the text only
// names the case in messages.
struct Sweep {
  const char* situation;
  double start;
  double stop;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sweep.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Sweep& c, std::ostream* out) {
  *out << c.situation;
}

// ChirpEstimate runs over this list too and demands an estimate for each entry, so a sweep that
// leaves the double path belongs in kOddSweeps.
const Sweep kSweeps[] = {
    {"up one decade", 1000, 10000},
    {"down one decade", 10000, 1000},
    {"1 Hz to 1 MHz", 1, 1000000},
    {"1 MHz to 1 Hz", 1000000, 1},
    {"1 to 2", 1, 2},
    {"2 to 1", 2, 1},
    {"999999 to 1000000", 999999, 1000000},
    {"1000000 to 999999", 1000000, 999999},
    {"equal ends", 440, 440},
    {"equal ends at 1 MHz", 1000000, 1000000},
    {"fractional up", 0.37, 1234.567},
    {"fractional down", 98765.4321, 12.5},
    {"tenths", 0.1, 0.7},
    {"three decades from 7", 7, 7000},
    {"just below six decades", 1.5, 999999.5},
    {"1 Hz to 100 Hz", 1, 100},
};

// Values no control produces, which the tables must still agree on.
const Sweep kOddSweeps[] = {
    {"start 0", 0, 1000},
    {"stop 0", 1000, 0},
    {"negative start", -5, 7},
    {"both negative", -1000, -10000},
    {"NaN start", std::numeric_limits<double>::quiet_NaN(), 5},
    {"infinite stop", 5, std::numeric_limits<double>::infinity()},
    {"phase beyond the double path", 1e-6, 1e6},
};

::testing::AssertionResult sameEntries(const char* what, const std::int16_t* fast,
                                       const std::int16_t* plainTable, std::size_t count) {
  // Stops at the first difference, so a broken table gives one message and not one for each entry.
  for (std::size_t i = 0; i < count; ++i) {
    if (fast[i] != plainTable[i]) {
      return ::testing::AssertionFailure() << what << " entry " << i << ": " << fast[i]
                                           << " where the plain code has " << plainTable[i];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameEntries(const char* what, const std::int32_t* fast,
                                       const std::int32_t* plainTable, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (fast[i] != plainTable[i]) {
      return ::testing::AssertionFailure() << what << " entry " << i << ": " << fast[i]
                                           << " where the plain code has " << plainTable[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// The sine, worked out in double away from rounding boundaries, against the long double one.
TEST(SineAgainstPlain, EveryEntry) {
  auto fast = std::make_unique<WaveformTables>();
  auto plainTables = std::make_unique<WaveformTables>();
  fast->sine_count();
  plain::sineCount(*plainTables);
  EXPECT_TRUE(sameEntries("sine", fast->SourceTable().data(), plainTables->SourceTable().data(),
                          kTableEntries));
  // The flag is set by sine_count(); expectSameChirp() checks that sweep_count() clears it again.
  EXPECT_TRUE(fast->SineTableValid);
}

void expectSameChirp(const Sweep& c) {
  auto fast = std::make_unique<WaveformTables>();
  auto plainTables = std::make_unique<WaveformTables>();
  // Both sides get their sine from the same function, so only the sweep can make them differ. It
  // also leaves SineTableValid set, which gives the check for false at the end its meaning.
  fast->sine_count();
  plainTables->sine_count();
  fast->sweep_count(c.start, c.stop);
  plain::sweepCount(*plainTables, c.start, c.stop);
  EXPECT_TRUE(sameEntries("chirp", fast->SourceTable().data(), plainTables->SourceTable().data(),
                          kTableEntries));
  EXPECT_FALSE(fast->SineTableValid);
}

class ChirpAgainstPlain : public ::testing::TestWithParam<Sweep> {};

TEST_P(ChirpAgainstPlain, EveryEntry) {
  expectSameChirp(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sweeps, ChirpAgainstPlain, ::testing::ValuesIn(kSweeps));
// The odd values are compared here but left out of ChirpEstimate, where a NaN estimate counts as a
// failure.
INSTANTIATE_TEST_SUITE_P(OddValues, ChirpAgainstPlain, ::testing::ValuesIn(kOddSweeps));

// sweep_count() rounds its double estimate directly where it lies more than 2^-12 from a half;
// its error bound, 1.4e-6, is what makes that safe, so it is checked entry by entry here.
class ChirpEstimate : public ::testing::TestWithParam<Sweep> {};

// The distance 2^-12 is about 2.4e-4, some 170 times the bound, so an estimate that far from a
// half rounds to the same side as the exact value.
TEST_P(ChirpEstimate, WithinItsBoundOfTheLongDoubleValue) {
  const Sweep& c = GetParam();
  // The estimate and the exact value use the same long double frequency, so the difference
  // measures the sine calculation alone.
  const std::vector<long double> frequencies = plain::chirpFrequencies(c.start, c.stop);
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    const double estimate = chirpEstimate(i, frequencies[i]);
    // Every sweep a control can set stays on the double path.
    ASSERT_FALSE(std::isnan(estimate)) << "entry " << i;
    // The exact value is a long double, so the subtraction is done in that type and adds no double
    // rounding to the error being measured.
    const long double exact = plain::scaledChirpSine(i, frequencies[i]);
    ASSERT_LE(std::fabs(estimate - exact), 1.4e-6L) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, ChirpEstimate, ::testing::ValuesIn(kSweeps));

// Past 2^24 cycles the bound no longer holds, and the estimate gives way.
TEST(ChirpEstimate, GivesWayBeyondItsRange) {
  // 16777216 is 2^24 and still gives an estimate; one more gives NaN, the sign that there is none.
  // A NaN frequency gives NaN even at entry 1.
  EXPECT_FALSE(std::isnan(chirpEstimate(32767, 16777216.0L)));
  EXPECT_TRUE(std::isnan(chirpEstimate(32767, 16777217.0L)));
  EXPECT_TRUE(std::isnan(chirpEstimate(1, std::numeric_limits<long double>::quiet_NaN())));
}

// Both tables at the drawing after the first pass and at the end of the second.
struct Snapshot {
  // These are copies, because the tables go on changing after the drawing. With drawings at 0 both
  // vectors are empty.
  std::vector<std::int16_t> source;
  std::vector<std::int32_t> preview;
  int drawings = 0;
};

// The tables of one side together with what its hook recorded. The hook keeps a reference to this
// object, so it has to stay in place until laske() returns.
struct Recomputation {
  std::unique_ptr<WaveformTables> tables = std::make_unique<WaveformTables>();
  Snapshot atCurve;
};

// Only Curve is set. Each call overwrites the copies and raises the count, so after several
// drawings the last one is kept and the count tells how many there were.
LaskeHooks recordingHooks(Recomputation& run) {
  LaskeHooks hooks;
  hooks.Curve = [&run] {
    const WaveformTables& tables = *run.tables;
    run.atCurve.source.assign(tables.SourceTable().begin(), tables.SourceTable().end());
    run.atCurve.preview.assign(tables.PreviewTable().begin(), tables.PreviewTable().end());
    ++run.atCurve.drawings;
  };
  return hooks;
}

// The ASSERT on the counts comes first and leaves this function: if only one side had drawn, the
// other's vectors would be empty and the comparison would read past their end.
void expectSameRuns(Recomputation& fast, Recomputation& plainRun) {
  ASSERT_EQ(fast.atCurve.drawings, plainRun.atCurve.drawings);
  // Two runs without a drawing also agree, but there is nothing recorded to compare.
  if (fast.atCurve.drawings > 0) {
    EXPECT_TRUE(sameEntries("first pass source", fast.atCurve.source.data(),
                            plainRun.atCurve.source.data(), kTableEntries));
    EXPECT_TRUE(sameEntries("first pass preview", fast.atCurve.preview.data(),
                            plainRun.atCurve.preview.data(), kTableEntries));
  }
  const WaveformTables& a = *fast.tables;
  const WaveformTables& b = *plainRun.tables;
  EXPECT_TRUE(
      sameEntries("final source", a.SourceTable().data(), b.SourceTable().data(), kTableEntries));
  EXPECT_TRUE(sameEntries("final preview", a.PreviewTable().data(), b.PreviewTable().data(),
                          kTableEntries));
  // Besides the entries, the flag, the last skew and the preview figures kept in the tables must
  // agree.
  EXPECT_EQ(a.SineTableValid, b.SineTableValid);
  EXPECT_EQ(a.LastSkewPercent, b.LastSkewPercent);
  EXPECT_EQ(a.PreviewSamplesPerPeriod, b.PreviewSamplesPerPeriod);
  EXPECT_EQ(a.PreviewPeriodDivisor, b.PreviewPeriodDivisor);
  EXPECT_EQ(a.PreviewScaleCode, b.PreviewScaleCode);
  EXPECT_EQ(a.PreviousPreviewScaleCode, b.PreviousPreviewScaleCode);
}

struct SweepRun {
  Sweep sweep;
  double volts;
  bool logarithmic;
};

void PrintTo(const SweepRun& c, std::ostream* out) {
  *out << c.sweep.situation << ", " << c.volts << " V" << (c.logarithmic ? ", log" : ", linear");
}

// Takes the sweep, the amplitude and the linear or logarithmic choice from one parameter, so each
// combination is reported as a test of its own.
class LaskeSweepAgainstPlain : public ::testing::TestWithParam<SweepRun> {};

// Both passes: the chirp and its preview as drawn, then the sine and its preview.
TEST_P(LaskeSweepAgainstPlain, BothPassesEveryEntry) {
  const SweepRun& c = GetParam();
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.amplitudeSetting = c.volts;
  state.outputOff = false;
  state.logarithmicSweep = c.logarithmic;
  state.sweepStartFrequency = c.sweep.start;
  state.sweepStopFrequency = c.sweep.stop;
  Recomputation fast;
  Recomputation plainRun;
  // Both sides call the same skew_count() first, so they enter laske() alike.
  fast.tables->skew_count();
  plainRun.tables->skew_count();
  laske(*fast.tables, state, recordingHooks(fast));
  plain::laske(*plainRun.tables, state, recordingHooks(plainRun));
  // expectSameRuns() would accept two runs that never drew; this makes sure that the first pass
  // was really recorded.
  EXPECT_EQ(fast.atCurve.drawings, 1);
  expectSameRuns(fast, plainRun);
}

// Gives 47 runs: 16 sweeps in two modes, 8 amplitudes and 7 odd sweeps. Linear runs use 7.5 V and
// logarithmic ones 10 V, so the mode and the amplitude change together.
std::vector<SweepRun> sweepRuns() {
  std::vector<SweepRun> runs;
  for (const Sweep& sweep : kSweeps) {
    runs.push_back({sweep, 7.5, false});
    runs.push_back({sweep, 10, true});
  }
  // Amplitudes whose preview values fall on halves more often (q = 1, 0.5, 0.1) and others.
  for (const double volts : {0.0, 0.1, 1.0, 2.5, 5.0, 6.45, 12.9, 25.8}) {
    // Uses the first entry of kSweeps, 1000 to 10000 Hz, so reordering that list changes the sweep
    // tried here.
    runs.push_back({kSweeps[0], volts, false});
  }
  for (const Sweep& sweep : kOddSweeps) runs.push_back({sweep, 5, false});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, LaskeSweepAgainstPlain, ::testing::ValuesIn(sweepRuns()));

struct KindRun {
  const char* situation;
  WaveformKind kind;
  double volts;
  std::int32_t skewPercent;
};

void PrintTo(const KindRun& c, std::ostream* out) {
  *out << c.situation;
}

class LaskeKindAgainstPlain : public ::testing::TestWithParam<KindRun> {};

// The other kinds share the preview code of the sweep's second pass.
TEST_P(LaskeKindAgainstPlain, EveryEntry) {
  const KindRun& c = GetParam();
  GeneratorState state;
  state.waveformKind = c.kind;
  state.amplitudeSetting = c.volts;
  state.outputOff = false;
  Recomputation fast;
  Recomputation plainRun;
  // The preview starts at -777 on both sides, so an entry that one side writes and the other
  // leaves alone shows up as a difference.
  for (Recomputation* run : {&fast, &plainRun}) {
    run->tables->SkewPercent = c.skewPercent;
    run->tables->PreviewTable().fill(-777);
  }
  // Here each side makes the sine with its own code, so a wrong sine would show in this test as
  // well as in SineAgainstPlain.
  fast.tables->sine_count();
  plain::sineCount(*plainRun.tables);
  laske(*fast.tables, state, recordingHooks(fast));
  plain::laske(*plainRun.tables, state, recordingHooks(plainRun));
  // The number of drawings is not fixed for these kinds; it only has to be the same on both sides.
  expectSameRuns(fast, plainRun);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LaskeKindAgainstPlain,
    ::testing::Values(KindRun{"sine 10 V", WaveformKind::Sine, 10, 50},
                      KindRun{"sine 7.5 V", WaveformKind::Sine, 7.5, 50},
                      KindRun{"sine 0 V", WaveformKind::Sine, 0, 50},
                      KindRun{"sine 12.9 V", WaveformKind::Sine, 12.9, 50},
                      KindRun{"sine far beyond full scale", WaveformKind::Sine, 1e12, 50},
                      KindRun{"sine negative", WaveformKind::Sine, -3, 50},
                      KindRun{"sine NaN", WaveformKind::Sine,
                              std::numeric_limits<double>::quiet_NaN(), 50},
                      KindRun{"library 10 V", WaveformKind::Library, 10, 50},
                      KindRun{"library 3.3 V", WaveformKind::Library, 3.3, 50},
                      KindRun{"square 10 V", WaveformKind::Square, 10, 50},
                      KindRun{"square 4 V at 10 %", WaveformKind::Square, 4, 10},
                      KindRun{"triangle 10 V", WaveformKind::Triangle, 10, 50},
                      KindRun{"nothing selected", WaveformKind::None, 10, 50}));

// At q = 1 (10 V) a sample v = 258 k lands exactly on a half, 127.5 + k (127 - k + 0.5 for
// library data), which must go to the even neighbour as the long double code rounds it.
void fillWithHalves(WaveformTables& tables) {
  // i % 255 - 127 runs from -127 to 127, and 258 * 127 = 32766 just fits an int16. The inner cast
  // matters: in std::size_t the subtraction would wrap below zero.
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    tables.SourceTable()[i] = static_cast<std::int16_t>(258 * (static_cast<int>(i % 255) - 127));
  }
}

class PreviewOnHalves : public ::testing::TestWithParam<WaveformKind> {};

TEST_P(PreviewOnHalves, RoundToEven) {
  GeneratorState state;
  state.waveformKind = GetParam();
  state.amplitudeSetting = 10;
  state.outputOff = false;
  WaveformTables fast;
  WaveformTables plainTables;
  // The samples go straight into SourceTable, and the values expected below hold only if laske()
  // previews them as they stand.
  fillWithHalves(fast);
  fillWithHalves(plainTables);
  laske(fast, state, {});
  plain::laske(plainTables, state, {});
  EXPECT_TRUE(sameEntries("preview", fast.PreviewTable().data(), plainTables.PreviewTable().data(),
                          kTableEntries));
  // Entry 0 reads sample 0 = -127 * 258; entry 1 reads sample nearest(3.90625) = 4 = -123 * 258.
  if (GetParam() == WaveformKind::Library) {
    // Fixed numbers stand beside the comparison because two sides with the same wrong rounding
    // would still agree. Rounding halves up would give 255 and 251 here.
    EXPECT_EQ(fast.PreviewTable()[0], 254);  // 254.5
    EXPECT_EQ(fast.PreviewTable()[1], 250);  // 250.5
  } else {
    // Rounding halves up would give 1 and 5.
    EXPECT_EQ(fast.PreviewTable()[0], 0);  // 0.5
    EXPECT_EQ(fast.PreviewTable()[1], 4);  // 4.5
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PreviewOnHalves,
                         ::testing::Values(WaveformKind::Sine, WaveformKind::Library));

// Amplitudes chosen so that v / 258 * q lands within a few 2^-53 of k + 1/2 (q rounded from
// 258 k / v): the double estimate cannot tell the side there, the long double code can.
struct NearHalf {
  // A sample v and the whole number k that v / 258 * q should come close to. The sample must not
  // be 0, since the amplitude is found by dividing by it.
  std::int16_t sample;
  int k;
};

void PrintTo(const NearHalf& c, std::ostream* out) {
  *out << "sample " << c.sample << ", k " << c.k;
}

class PreviewNearHalves : public ::testing::TestWithParam<NearHalf> {};

TEST_P(PreviewNearHalves, SineAndLibraryAsTheLongDoubleCode) {
  const NearHalf& c = GetParam();
  for (const WaveformKind kind : {WaveformKind::Sine, WaveformKind::Library}) {
    GeneratorState state;
    state.waveformKind = kind;
    // q is a tenth of the amplitude, so this solves v / 258 * q = k. For sample 129 and k = 9 it
    // gives 180 V and q = 18, and 0.5 * 18 = 9 puts the sine at 136.5. The leading 10.0 keeps the
    // whole expression in double; an integer division would miss the half.
    state.amplitudeSetting = 10.0 * 258 * c.k / c.sample;
    state.outputOff = false;
    WaveformTables fast;
    WaveformTables plainTables;
    // The whole table holds one sample, so entry 0 is enough to look at.
    fast.SourceTable().fill(c.sample);
    plainTables.SourceTable().fill(c.sample);
    laske(fast, state, {});
    plain::laske(plainTables, state, {});
    EXPECT_EQ(fast.PreviewTable()[0], plainTables.PreviewTable()[0])
        << (kind == WaveformKind::Sine ? "sine" : "library");
    // Within one of 127.5 + k, the half it lies next to.
    const int centre = kind == WaveformKind::Sine ? 127 + c.k : 127 - c.k;
    // For k = 9 the sine must give 136 or 137 and the library data 118 or 119. This also catches
    // both sides being wrong in the same way.
    EXPECT_GE(fast.PreviewTable()[0], centre);
    EXPECT_LE(fast.PreviewTable()[0], centre + 1);
  }
}

// 13 samples with 29 values of k each, 377 cases. With k from -126 to 126 the halves lie between
// 1.5 and 253.5 for both kinds.
std::vector<NearHalf> nearHalves() {
  std::vector<NearHalf> cases;
  for (const std::int16_t sample :
       {3, 7, 11, 13, 129, 1001, 4097, 12345, 32765, -5, -9, -777, -32765}) {
    for (int k = -126; k <= 126; k += 9) cases.push_back({sample, k});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, PreviewNearHalves, ::testing::ValuesIn(nearHalves()));

}  // namespace

}  // namespace fgx01
