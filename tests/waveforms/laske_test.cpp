/*
 * Checks laske, which turns the source table and the generator state into the 32768 entries of the
 * preview table and calls a set of hooks on the way. A test fills the source with a sine or a
 * ramp, builds a state with stateFor, runs laske and reads the tables, or records the hook calls
 * to check their order. The sweep is the special case: it takes two passes, the first drawing a
 * chirp and the second putting the sine back into the source. Tables keep their contents between
 * calls, so what an earlier step left in the source, and whether SineTableValid is set, matters
 * for the next one.
 */
#include "waveforms/laske.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace fgx01 {

namespace {

using ::testing::ElementsAre;

// Lies outside the levels expected here, which run from -2 to 255, so an entry still holding it
// was not written.
constexpr std::int32_t kUntouched = -777;

// The worked values below use q for the amplitude setting divided by 10 V: 5 V gives q = 0.5 and 2
// V gives q = 0.2. The output is switched on here, which makes laske finish with timer77; tests
// that want timer99 set outputOff themselves.
GeneratorState stateFor(WaveformKind kind, double volts) {
  GeneratorState state;
  state.waveformKind = kind;
  state.amplitudeSetting = volts;
  state.outputOff = false;
  return state;
}

// Fills the source table the way the selection of the kind does before the apply step; the
// library waveform stands for a file holding one sine period.
void selectSource(WaveformTables& tables, WaveformKind kind) {
  // Square is left out because laske makes the ramp for it, and a sweep writes its own chirp into
  // the source.
  if (kind == WaveformKind::Sine || kind == WaveformKind::Triangle ||
      kind == WaveformKind::Library) {
    tables.ensureSine();
  }
}

std::int32_t lowest(const PreviewEntries& preview) {
  return *std::min_element(preview.begin(), preview.end());
}

std::int32_t highest(const PreviewEntries& preview) {
  return *std::max_element(preview.begin(), preview.end());
}

struct SpanCase {
  const char* situation;
  WaveformKind kind;
  double volts;
  std::int32_t low;
  std::int32_t high;
};

// GoogleTest finds this overload through the namespace of the type and prints the situation when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const SpanCase& c, std::ostream* out) {
  *out << c.situation;
}

class PreviewSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(PreviewSpan, WorkedValues) {
  const SpanCase& c = GetParam();
  WaveformTables tables;
  selectSource(tables, c.kind);
  const GeneratorState state = stateFor(c.kind, c.volts);
  // The empty hooks show that laske can run without any callback set.
  laske(tables, state, {});
  // Checking both extremes catches a wrong amplitude as well as a wrong offset. For a sine at 5 V
  // they are 127.5 - 63.5 = 64 and 127.5 + 63.5 = 191.
  EXPECT_EQ(lowest(tables.PreviewTable()), c.low);
  EXPECT_EQ(highest(tables.PreviewTable()), c.high);
}

// Sine: nearest(+-127 q + 127.5); square: nearest(127 q + 127.5) and nearest(127.5 - 127 q);
// triangle: the integrator starts at 128 - 127 q and moves by at most 0.0625 q per entry.
INSTANTIATE_TEST_SUITE_P(
    Amplitudes, PreviewSpan,
    ::testing::Values(SpanCase{"sine 10 V", WaveformKind::Sine, 10, 0, 254},
                      SpanCase{"sine 5 V", WaveformKind::Sine, 5, 64, 191},
                      SpanCase{"sine 0 V", WaveformKind::Sine, 0, 128, 128},
                      SpanCase{"square 10 V", WaveformKind::Square, 10, 0, 254},
                      SpanCase{"square 5 V", WaveformKind::Square, 5, 64, 191},
                      SpanCase{"square 0 V", WaveformKind::Square, 0, 128, 128},
                      SpanCase{"triangle 10 V", WaveformKind::Triangle, 10, -2, 255},
                      SpanCase{"triangle 5 V", WaveformKind::Triangle, 5, 64, 191},
                      SpanCase{"triangle 0 V", WaveformKind::Triangle, 0, 127, 127}));

struct PreviewEntryCase {
  const char* situation;
  WaveformKind kind;
  double volts;
  std::size_t index;
  std::int32_t expected;
};

void PrintTo(const PreviewEntryCase& c, std::ostream* out) {
  *out << c.situation;
}

class PreviewEntry : public ::testing::TestWithParam<PreviewEntryCase> {};

// Single positions show what the span cannot: phase, direction and the number of periods. The
// library entries, for example, have the same span as the sine but the peak and the trough
// exchanged.
TEST_P(PreviewEntry, WorkedValue) {
  const PreviewEntryCase& c = GetParam();
  WaveformTables tables;
  selectSource(tables, c.kind);
  laske(tables, stateFor(c.kind, c.volts), {});
  EXPECT_EQ(tables.PreviewTable()[c.index], c.expected);
}

// Preview entry n reads source entry nearest(3.90625 n) modulo 32000: 2048 -> 8000 (the peak),
// 6144 -> 24000 (the trough), 8192 -> 0 again. The library entries are stored upside down.
// 1024 reads entry 4000 = 23169: 23169 / 258 = 89.802 at q = 1, so 217.302 for the sine and
// 37.698 for the library waveform. At 2 V, q = 0.2: 25.4 + 127.5 = 152.9.
INSTANTIATE_TEST_SUITE_P(
    Positions, PreviewEntry,
    ::testing::Values(
        PreviewEntryCase{"sine start", WaveformKind::Sine, 10, 0, 128},
        PreviewEntryCase{"sine eighth", WaveformKind::Sine, 10, 1024, 217},
        PreviewEntryCase{"sine peak", WaveformKind::Sine, 10, 2048, 254},
        PreviewEntryCase{"sine trough", WaveformKind::Sine, 10, 6144, 0},
        PreviewEntryCase{"sine second period", WaveformKind::Sine, 10, 8192 + 2048, 254},
        PreviewEntryCase{"sine fourth period trough", WaveformKind::Sine, 10, 3 * 8192 + 6144, 0},
        PreviewEntryCase{"sine peak 2 V", WaveformKind::Sine, 2, 2048, 153},
        PreviewEntryCase{"library start", WaveformKind::Library, 10, 0, 128},
        PreviewEntryCase{"library peak stored low", WaveformKind::Library, 10, 2048, 0},
        PreviewEntryCase{"library trough stored high", WaveformKind::Library, 10, 6144, 254},
        PreviewEntryCase{"library eighth", WaveformKind::Library, 10, 1024, 38},
        PreviewEntryCase{"triangle start", WaveformKind::Triangle, 10, 0, 0}));

struct SquareLevels {
  double volts;
  std::int32_t high;
  std::int32_t low;
};

// nearest(127 q + 127.5) and nearest(127.5 - 127 q): 254.5 -> 254, 0.5 -> 0; 191 and 64;
// at 0.4 V 132.58 and 122.42.
class SquareRuns : public ::testing::TestWithParam<SquareLevels> {};

// No sine is put into the source first, so the square follows the ramp and not the sign of a sine.
// That is why it starts low for a quarter of a period instead of turning high at entry 1.
TEST_P(SquareRuns, FourPeriodsStartingLow) {
  const SquareLevels& c = GetParam();
  WaveformTables tables;
  laske(tables, stateFor(WaveformKind::Square, c.volts), {});
  const auto& preview = tables.PreviewTable();
  // Adding 2048 shifts the runs so that plain division numbers them: entry 2047 gives 4095 / 4096
  // = 0, low; entry 2048 gives 1, high; entry 6144 gives 2, low again; the last entry, 32767,
  // gives 8, low.
  for (std::size_t n = 0; n < kTableEntries; ++n) {
    // Low for 0..2047, then runs of 4096 alternating, a low run of 2048 at the end.
    const bool isHigh = ((n + 2048) / 4096) % 2 == 1;
    ASSERT_EQ(preview[n], isHigh ? c.high : c.low) << "entry " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, SquareRuns,
                         ::testing::Values(SquareLevels{10, 254, 0}, SquareLevels{5, 191, 64},
                                           SquareLevels{0.4, 133, 122}));

TEST(LaskeSquare, RampMadeOnlyWhenSkewChanged) {
  WaveformTables tables;
  tables.sine_count();
  // With both values equal, laske sees no change of the skew and leaves the source as it is.
  tables.SkewPercent = 50;
  tables.LastSkewPercent = 50;
  laske(tables, stateFor(WaveformKind::Square, 10), {});
  // The sine stays in the source, so the square follows its sign: high from entry 1.
  EXPECT_TRUE(tables.SineTableValid);
  // Entries 0 and 4096 read source entries 0 and 16000, where the sine crosses zero. Both come out
  // low, so only a source value above zero gives the high level.
  EXPECT_EQ(tables.PreviewTable()[0], 0);
  EXPECT_EQ(tables.PreviewTable()[1], 254);
  EXPECT_EQ(tables.PreviewTable()[4095], 254);
  EXPECT_EQ(tables.PreviewTable()[4096], 0);

  // A changed skew makes laske write the ramp over the sine. SineTableValid must be cleared with
  // it, or a later ensureSine would take the ramp for a sine and keep it.
  tables.SkewPercent = 10;
  laske(tables, stateFor(WaveformKind::Square, 10), {});
  EXPECT_FALSE(tables.SineTableValid);
  EXPECT_EQ(tables.LastSkewPercent, 10);
  // At 10 % the ramp turns positive at source entry 1600: preview entry 410 reads 1601.6 -> 1602.
  EXPECT_EQ(tables.PreviewTable()[409], 0);
  // Entry 409 reads 1597.66, rounded to 1598, which is still before the turn at 1600, so the
  // switch falls exactly between these two entries.
  EXPECT_EQ(tables.PreviewTable()[410], 254);
}

// With a sine selected, the new skew is only copied to LastSkewPercent. The source must not be
// replaced by the ramp, as the sine preview is computed from it.
TEST(LaskeSquare, OtherKindsOnlyRecordTheSkew) {
  WaveformTables tables;
  tables.sine_count();
  tables.SkewPercent = 30;
  laske(tables, stateFor(WaveformKind::Sine, 10), {});
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_EQ(tables.LastSkewPercent, 30);
}

TEST(LaskeTriangle, HeldAtTheTopAndNeverAbove) {
  WaveformTables tables;
  tables.sine_count();
  laske(tables, stateFor(WaveformKind::Triangle, 10), {});
  const auto& preview = tables.PreviewTable();
  // More than one entry at 255 means a flat top: the integrator is held there instead of running
  // on past the limit.
  EXPECT_GT(std::count(preview.begin(), preview.end(), 255), 1);
  // The integrator rises for the first half period: 0.0625 per entry once the sine exceeds
  // 0.0625 / 127 of full scale.
  EXPECT_TRUE(std::is_sorted(preview.begin(), preview.begin() + 4096));
}

TEST(LaskeNone, LeavesThePreviewUntouched) {
  WaveformTables tables;
  tables.sine_count();
  // Overwrites the preview before the run so that a single written entry would show.
  tables.PreviewTable().fill(kUntouched);
  std::vector<std::string> calls;
  LaskeHooks hooks;
  hooks.timer77 = [&] { calls.push_back("timer77"); };
  hooks.timer99 = [&] { calls.push_back("timer99"); };
  GeneratorState state = stateFor(WaveformKind::None, 10);
  // The same state object is used for both runs, first with the output on and then off. The timers
  // are handed over although there is nothing to draw, which gives timer77 followed by timer99.
  laske(tables, state, hooks);
  EXPECT_TRUE(std::all_of(tables.PreviewTable().begin(), tables.PreviewTable().end(),
                          [](std::int32_t v) { return v == kUntouched; }));
  state.outputOff = true;
  laske(tables, state, hooks);
  EXPECT_TRUE(std::all_of(tables.PreviewTable().begin(), tables.PreviewTable().end(),
                          [](std::int32_t v) { return v == kUntouched; }));
  EXPECT_THAT(calls, ElementsAre("timer77", "timer99"));
}

TEST(LaskeParameters, SetForThePreview) {
  WaveformTables tables;
  tables.sine_count();
  // The code set here must move to PreviousPreviewScaleCode before laske replaces it with 7; in
  // the reverse order the previous code would read 7 as well.
  tables.PreviewScaleCode = 3;
  laske(tables, stateFor(WaveformKind::Sine, 10), {});
  EXPECT_EQ(tables.PreviewSamplesPerPeriod, 8192);
  EXPECT_EQ(tables.PreviewPeriodDivisor, 1);
  EXPECT_EQ(tables.PreviewScaleCode, 7);
  EXPECT_EQ(tables.PreviousPreviewScaleCode, 3);
}

TEST(LaskeParameters, SetEvenWithNothingSelected) {
  WaveformTables tables;
  laske(tables, stateFor(WaveformKind::None, 10), {});
  EXPECT_EQ(tables.PreviewSamplesPerPeriod, 8192);
  EXPECT_EQ(tables.PreviewPeriodDivisor, 1);
  EXPECT_EQ(tables.PreviewScaleCode, 7);
  EXPECT_EQ(tables.PreviousPreviewScaleCode, 0);
}

// Writes down the hook calls in the order they happen. The hooks hold a pointer to this object, so
// it must stay alive and in place for as long as they are used.
struct Recorder {
  std::vector<std::string> calls;
  LaskeHooks hooks() {
    LaskeHooks h;
    h.showImage9 = [this] { calls.push_back("Image9"); };
    h.Curve = [this] { calls.push_back("Curve"); };
    h.processEvents = [this] { calls.push_back("events"); };
    h.timer77 = [this] { calls.push_back("timer77"); };
    h.timer99 = [this] { calls.push_back("timer99"); };
    h.showImage5 = [this] { calls.push_back("Image5"); };
    return h;
  }
};

// The order is the same for each kind that needs one pass, and for None too: Image9 comes first,
// the drawing precedes the processing of events, and Image5 comes last.
TEST(LaskeHookOrder, OnePass) {
  for (const WaveformKind kind : {WaveformKind::None, WaveformKind::Sine, WaveformKind::Square,
                                  WaveformKind::Triangle, WaveformKind::Library}) {
    WaveformTables tables;
    tables.sine_count();
    Recorder recorder;
    laske(tables, stateFor(kind, 5), recorder.hooks());
    EXPECT_THAT(recorder.calls, ElementsAre("Image9", "Curve", "events", "timer77", "Image5"))
        << "kind " << waveformCode(kind);
  }
}

TEST(LaskeHookOrder, OutputOffHandsOverToTimer99) {
  WaveformTables tables;
  tables.sine_count();
  GeneratorState state = stateFor(WaveformKind::Sine, 5);
  state.outputOff = true;
  Recorder recorder;
  laske(tables, state, recorder.hooks());
  EXPECT_THAT(recorder.calls, ElementsAre("Image9", "Curve", "events", "timer99", "Image5"));
}

// The start frequency lies below the stop frequency by a factor of ten; the test with exchanged
// frequencies builds on that ratio.
GeneratorState sweepState(double volts) {
  GeneratorState state = stateFor(WaveformKind::Sweep, volts);
  state.sweepStartFrequency = 1000;
  state.sweepStopFrequency = 10000;
  return state;
}

// The second pass repeats Image9 and the events but not Curve, so the chirp stays on show while
// the sine is put back. The timer and Image5 come once, after both passes.
TEST(LaskeHookOrder, SweepTakesTwoPassesAndDrawsAfterTheFirst) {
  WaveformTables tables;
  tables.sine_count();
  Recorder recorder;
  laske(tables, sweepState(10), recorder.hooks());
  EXPECT_THAT(recorder.calls,
              ElementsAre("Image9", "Curve", "events", "Image9", "events", "timer77", "Image5"));
}

TEST(LaskeSweep, DrawsTheChirpAndLeavesTheSine) {
  WaveformTables tables;
  // The source starts with a ramp, so a sine found at the end can only have been put there by
  // laske.
  tables.skew_count();
  std::vector<std::int16_t> sourceAtCurve;
  PreviewEntries previewAtCurve{};
  LaskeHooks hooks;
  // Both tables are copied while the first pass is being drawn, because the second pass overwrites
  // the chirp and its preview before laske returns.
  hooks.Curve = [&] {
    sourceAtCurve.assign(tables.SourceTable().begin(), tables.SourceTable().end());
    previewAtCurve = tables.PreviewTable();
  };
  laske(tables, sweepState(10), hooks);

  ASSERT_EQ(sourceAtCurve.size(), kTableEntries);
  EXPECT_THAT(std::vector<std::int16_t>(sourceAtCurve.begin(), sourceAtCurve.begin() + 5),
              ElementsAre(0, -13, -25, -38, -50));
  // First pass: entry n from source entry n, all 32768, nearest(G + 127.5) at q = 1.
  for (std::size_t n = 0; n < kTableEntries; ++n) {
    // Full scale 32766 divided by 258 is 127, the half height of the preview. nearbyintl rounds
    // ties to even by default: source 0 gives 127.5 and so 128, while -50 gives 127.306 and so
    // 127.
    const long double expected = std::nearbyintl(sourceAtCurve[n] / 258.0L + 127.5L);
    ASSERT_EQ(previewAtCurve[n], static_cast<std::int32_t>(expected)) << "entry " << n;
  }
  EXPECT_EQ(previewAtCurve[0], 128);
  EXPECT_EQ(previewAtCurve[4], 127);

  // The second pass put the sine back and computed its preview, which is not drawn.
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_EQ(tables.SourceTable()[8000], 32766);
  EXPECT_EQ(tables.SourceTable()[24000], -32766);
  EXPECT_EQ(tables.PreviewTable()[2048], 254);
  EXPECT_EQ(tables.PreviewTable()[6144], 0);
  // The first pass set the scale code to 7, and the second pass moved that 7 to the previous code.
  EXPECT_EQ(tables.PreviousPreviewScaleCode, 7);
}

TEST(LaskeSweep, SineSelectedAfterASweepIsNotRecomputed) {
  WaveformTables tables;
  tables.skew_count();
  laske(tables, sweepState(5), {});
  ASSERT_TRUE(tables.SineTableValid);
  // Plants a wrong value at the peak. Recomputing the sine would restore 32766 there, so a
  // surviving 1 proves that ensureSine trusted the flag.
  tables.SourceTable()[8000] = 1;
  tables.ensureSine();
  EXPECT_EQ(tables.SourceTable()[8000], 1);
}

// laske sees the caller's state through a reference, and the events hook may change it in the
// middle of a run. Here the sweep becomes a sine and the output goes off, so the second pass is
// dropped and timer99 is called.
TEST(LaskeSweep, KindReadAgainAfterTheFirstPass) {
  WaveformTables tables;
  tables.skew_count();
  GeneratorState state = sweepState(10);
  Recorder recorder;
  LaskeHooks hooks = recorder.hooks();
  // Replaces the recorder's own hook, so it has to note "events" itself to keep the order
  // complete.
  hooks.processEvents = [&] {
    recorder.calls.push_back("events");
    state.waveformKind = WaveformKind::Sine;
    state.outputOff = true;
  };
  laske(tables, state, hooks);
  EXPECT_THAT(recorder.calls, ElementsAre("Image9", "Curve", "events", "timer99", "Image5"));
  // No second pass: the chirp stays.
  EXPECT_FALSE(tables.SineTableValid);
  EXPECT_EQ(tables.SourceTable()[1], -13);
}

TEST(LaskeSweep, ExchangedFrequenciesAndEqualOnes) {
  WaveformTables tables;
  GeneratorState state = sweepState(10);
  std::int16_t firstAtCurve = 0;
  std::int16_t quarterAtCurve = 0;
  LaskeHooks hooks;
  // Only the first pass calls Curve, so the captured entries belong to the chirp and not to the
  // sine that follows.
  hooks.Curve = [&] {
    firstAtCurve = tables.SourceTable()[1];
    quarterAtCurve = tables.SourceTable()[4096];
  };
  state.sweepStartFrequency = 10000;
  state.sweepStopFrequency = 1000;
  laske(tables, state, hooks);
  // The sweep from 1000 to 10000 has -13 at this entry. Starting at ten times the frequency makes
  // the first step about ten times as steep.
  EXPECT_EQ(firstAtCurve, -126);
  state.sweepStartFrequency = 2500;
  state.sweepStopFrequency = 2500;
  laske(tables, state, hooks);
  // With equal frequencies there is no span to sweep, yet the source must still hold a wave of
  // full size: entry 4096 reaches the negative peak.
  EXPECT_EQ(quarterAtCurve, -32766);
}

}  // namespace

}  // namespace fgx01
