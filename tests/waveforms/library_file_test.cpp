/*
 * Checks how a library file, a text file of waveform points, becomes the source table. Pass 1
 * expands each line into intermediate lines: points, N for a slot inside a ramp and Z for a
 * vertical jump. Pass 2 spreads the slots over the first 32000 table entries and interpolates
 * between the points. LibraryParse carries the number mode, slot count, byte count and error flags
 * from one pass to the other. The first half of the tests works in memory, the second half on
 * files in a scratch folder, where the intermediate file has to be gone after a load by path and a
 * load that fails has to leave the table alone.
 */
#include "waveforms/library_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/deadline.h"
#include "../support/file_size_limit.h"
#include "../support/scratch_files.h"
#include "core/safe_file.h"

namespace fgx01 {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// Marks table entries that a load did not write; no expected result here has this value.
constexpr std::int16_t kSentinel = 12345;

// Both passes over lines in memory, on a table whose every entry holds the sentinel.
struct Loaded {
  // Filled by the first pass and handed on to the second, so its flags describe both of them after
  // a load.
  LibraryParse state;
  Lines intermediate;
  bool written = false;
  // Kept on the heap because the table holds 32768 entries of 16 bits, 64 KiB for each load.
  std::unique_ptr<SourceSamples> table = std::make_unique<SourceSamples>();

  std::int16_t operator[](std::size_t index) const { return (*table)[index]; }
  // Whether entries first..last all hold `value`.
  bool holds(std::size_t first, std::size_t last, std::int16_t value) const {
    for (std::size_t i = first; i <= last; ++i) {
      if ((*table)[i] != value) return false;
    }
    return true;
  }
};

// Pass 1 must see all lines before pass 2 starts: the last line may still switch the file to
// decimal mode, and the slot distance depends on the final slot count. The sentinel goes in first
// so that untouched entries can be told apart.
Loaded load(const Lines& lines) {
  Loaded loaded;
  loaded.table->fill(kSentinel);
  loaded.intermediate = expandLibraryLines(lines, loaded.state);
  loaded.written = fillSourceTable(loaded.intermediate, loaded.state, *loaded.table);
  return loaded;
}

Lines repeated(const std::string& line, std::size_t copies) {
  return Lines(copies, line);
}

// ---- Worked examples ----

TEST(LibraryWorkedExample, TriangleFromThreeIntegerPoints) {
  // Three slots make two segments of 32000 / 2 = 16000 entries each. The middle point stands at
  // entry 16000, and entry 8000 is halfway up: -32766 + 8000 * 65532 / 16000 = 0. Entry 32000 lies
  // behind the last segment and is not written.
  const Loaded loaded = load({"0", "255", "0"});
  EXPECT_FALSE(loaded.state.decimalMode);
  EXPECT_EQ(loaded.state.slotCount, 3u);
  EXPECT_FALSE(loaded.state.error);
  ASSERT_TRUE(loaded.written);
  EXPECT_EQ(loaded[0], -32766);
  EXPECT_EQ(loaded[8000], 0);
  EXPECT_EQ(loaded[16000], 32766);
  EXPECT_EQ(loaded[24000], 0);
  // -32766 + 65532 - 15999 * 65532 / 16000 = -32761.90425
  EXPECT_EQ(loaded[31999], -32762);
  EXPECT_EQ(loaded[32000], kSentinel);
}

// "(0)" becomes Z, which takes no slot, so four intermediate lines give only three slots. Z makes
// the segment to the next point hold that point's value from its start, so the fall happens
// between entries 15999 and 16000.
TEST(LibraryWorkedExample, SawtoothWithVerticalFall) {
  const Loaded loaded = load({"0.0", "1.0", "(0)", "-1.0"});
  EXPECT_TRUE(loaded.state.decimalMode);
  EXPECT_EQ(loaded.state.slotCount, 3u);
  EXPECT_THAT(loaded.intermediate, ElementsAre("0.0", "1.0", "Z", "-1.0"));
  ASSERT_TRUE(loaded.written);
  EXPECT_EQ(loaded[0], 0);
  // 15999 * 32766 / 16000 = 32763.952
  EXPECT_EQ(loaded[15999], 32764);
  for (std::size_t i = 1; i < 16000; ++i) ASSERT_GE(loaded[i], loaded[i - 1]) << i;
  EXPECT_TRUE(loaded.holds(16000, 31999, -32766));
  EXPECT_EQ(loaded[32000], kSentinel);
}

// A length of 4 puts the next point four slot distances away, which needs three N slots in
// between. The step is 32000 / 4 = 8000 entries, and the ramp runs straight through all of the N
// slots.
TEST(LibraryWorkedExample, RampStretchedOverFourSlotDistances) {
  const Loaded loaded = load({"0", "(4)", "1"});
  EXPECT_EQ(loaded.state.slotCount, 5u);
  EXPECT_THAT(loaded.intermediate, ElementsAre("0", "N", "N", "N", "1"));
  ASSERT_TRUE(loaded.written);
  // 1 is 65532 div 255 - 32766 = 256 - 32766 = -32510: the segment rises by 256 over 32000
  // entries, 0.008 per entry.
  EXPECT_EQ(loaded[0], -32766);
  EXPECT_EQ(loaded[8000], -32766 + 64);
  EXPECT_EQ(loaded[16000], -32766 + 128);
  EXPECT_EQ(loaded[31999], -32510);  // -32766 + 255.992
  for (std::size_t i = 1; i < 32000; ++i) ASSERT_GE(loaded[i], loaded[i - 1]) << i;
  EXPECT_EQ(loaded[32000], kSentinel);
}

// Six slots give a step of 32000 / 5 = 6400. The three equal points at each end make two flat
// segments each, and the fall takes the one segment between them, entries 12800 to 19199.
TEST(LibraryWorkedExample, RepeatedPointsMakeFlatStretches) {
  const Loaded loaded = load({"0.5(3)", "-0.5(3)"});
  EXPECT_EQ(loaded.state.slotCount, 6u);
  EXPECT_THAT(loaded.intermediate, ElementsAre("0.5", "0.5", "0.5", "-0.5", "-0.5", "-0.5"));
  ASSERT_TRUE(loaded.written);
  EXPECT_TRUE(loaded.holds(0, 12799, 16383));
  EXPECT_EQ(loaded[12800], 16383);
  EXPECT_EQ(loaded[16000], 0);
  EXPECT_EQ(loaded[19199], -16378);  // 16383 - 6399 * 32766 / 6400 = -16377.88
  for (std::size_t i = 12801; i < 19200; ++i) ASSERT_LT(loaded[i], loaded[i - 1]) << i;
  EXPECT_TRUE(loaded.holds(19200, 31999, -16383));
  EXPECT_EQ(loaded[32000], kSentinel);
}

TEST(LibraryWorkedExample, TitleLineIsIgnored) {
  // The title has no digit, so it takes no slot and adds no point; both tables must therefore be
  // equal entry by entry.
  const Loaded titled = load({"A rising ramp: from the lowest level up by one step", "0", "1"});
  const Loaded bare = load({"0", "1"});
  EXPECT_EQ(titled.state.slotCount, 2u);
  EXPECT_FALSE(titled.state.decimalMode);
  EXPECT_THAT(titled.intermediate, ElementsAre("0", "1"));
  EXPECT_EQ(titled[0], -32766);
  EXPECT_EQ(titled[31999], -32510);  // -32766 + 31999 * 256 / 32000 = -32510.008
  EXPECT_EQ(*titled.table, *bare.table);
}

// The first line reads as an integer until the second one brings a decimal point. The mode applies
// to the whole file, so 1 means full scale here and not the integer level -32510.
TEST(LibraryWorkedExample, OneDecimalValueSwitchesTheWholeFile) {
  const Loaded loaded = load({"1", "2.5"});
  EXPECT_TRUE(loaded.state.decimalMode);
  ASSERT_TRUE(loaded.written);
  // 1 is full scale and 2.5 is limited to 1.
  EXPECT_TRUE(loaded.holds(0, 31999, 32766));
  EXPECT_EQ(loaded[32000], kSentinel);
}

// ---- Expansion edge cases ----

struct ExpansionCase {
  const char* situation;
  Lines lines;
  Lines intermediate;
  // Points and N lines count as slots, Z lines do not.
  std::size_t slots;
  bool error;
};

void PrintTo(const ExpansionCase& c, std::ostream* out) {
  *out << c.situation;
}

class LibraryExpansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(LibraryExpansion, IntermediateLinesAndSlots) {
  LibraryParse state;
  // The state is checked after the expansion because that call fills it.
  EXPECT_THAT(expandLibraryLines(GetParam().lines, state),
              ElementsAreArray(GetParam().intermediate));
  EXPECT_EQ(state.slotCount, GetParam().slots);
  EXPECT_EQ(state.error, GetParam().error);
  EXPECT_FALSE(state.tooManySlots);
}

// A ramp length of n leaves n - 1 extra slots, so the count "(1 0)", read as 10, corresponds to
// withRamp(9).
Lines withRamp(std::size_t extraSlots) {
  Lines lines{"0"};
  lines.insert(lines.end(), extraSlots, "N");
  lines.push_back("255");
  return lines;
}

// A count alone on its line says how to get to the next point: 0 asks for a jump, 1 changes
// nothing, and n adds n - 1 slots. A count behind a digit repeats that point n times. Only the
// digits inside the first pair of parentheses matter, joined together: "(1 0)" is 10 and "(-5)" is
// 5. A count that has other characters but no digit sets the error flag when the line has a digit
// elsewhere, and the line is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, LibraryExpansion,
    ::testing::Values(
        ExpansionCase{"repeat count 0 gives no point", {"0.5(0)"}, {}, 0, false},
        ExpansionCase{"ramp length 1 gives nothing", {"0", "(1)", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{
            "jump after one slot gives nothing", {"0", "(0)", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{
            "jump after two slots", {"0", "0", "(0)", "255"}, {"0", "0", "Z", "255"}, 3, false},
        ExpansionCase{"ramp length before any point gives nothing",
                      {"(3)", "0", "255"},
                      {"0", "255"},
                      2,
                      false},
        ExpansionCase{"trailing ramp length adds slots",
                      {"0", "255", "(5)"},
                      {"0", "255", "N", "N", "N", "N"},
                      6,
                      false},
        ExpansionCase{
            "blank-separated count digits", {"0", "(1 0)", "255"}, withRamp(9), 11, false},
        ExpansionCase{
            "minus sign in a count is dropped", {"0", "(-5)", "255"}, withRamp(4), 6, false},
        ExpansionCase{"repeat count with blanks", {"7(1 0)"}, repeated("7", 10), 10, false},
        ExpansionCase{"repeat count with minus sign", {"7(-5)"}, repeated("7", 5), 5, false},
        ExpansionCase{"zeros concatenated still count 0",
                      {"0", "0", "(0 0)", "255"},
                      {"0", "0", "Z", "255"},
                      3,
                      false},
        ExpansionCase{"repeated point keeps the rest of its line",
                      {"x 0.5 (2) V"},
                      {"x 0.5  V", "x 0.5  V"},
                      2,
                      false},
        ExpansionCase{
            "only the first parenthesis pair counts", {"1(2)(3)"}, {"1(3)", "1(3)"}, 2, false},
        ExpansionCase{"digit after the parentheses is not a repeated point",
                      {"0", "(3)5"},
                      {"0", "N", "N"},
                      3,
                      false},
        ExpansionCase{"lines without digits are skipped",
                      {"Title", "", "()", "(x)", "0", "..."},
                      {"0"},
                      1,
                      false},
        ExpansionCase{"opening parenthesis only", {"0", "5(", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{"closing parenthesis only", {"0", "5)", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{"closing before opening", {"0", "5)(3", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{
            "nothing between the parentheses", {"0", "5()", "()5", "255"}, {"0", "255"}, 2, false},
        ExpansionCase{"repeat count without digits", {"0", "5(x)", "255"}, {"0", "255"}, 2, true},
        ExpansionCase{"count without digits is no jump",
                      {"0", "255", "(x)5", "0"},
                      {"0", "255", "0"},
                      3,
                      true}));

// In integer mode the first point would be -32766. The 0.5 on the last line turns it into the zero
// line after the fact, which works because values are converted only in pass 2.
TEST(LibraryExpansion, DecimalModeFromALaterLine) {
  const Loaded loaded = load({"0", "255", "0.5"});
  EXPECT_TRUE(loaded.state.decimalMode);
  ASSERT_TRUE(loaded.written);
  // 0 is the zero line, 255 is limited to full scale, 0.5 is 16383.
  EXPECT_EQ(loaded[0], 0);
  EXPECT_EQ(loaded[16000], 32766);
  EXPECT_EQ(loaded[31999], 16384);  // 32766 - 15999 * 16383 / 16000 = 16384.02
}

TEST(LibraryExpansion, CommaAlsoSwitchesToDecimalMode) {
  LibraryParse state;
  expandLibraryLines({"0", "0,5"}, state);
  EXPECT_TRUE(state.decimalMode);
}

// "1.(2" lacks its closing parenthesis and gives no point, but its digit and decimal point have
// already decided the mode.
TEST(LibraryExpansion, SkippedLineWithADigitStillSwitchesToDecimalMode) {
  LibraryParse state;
  const Lines intermediate = expandLibraryLines({"0", "255", "1.(2"}, state);
  EXPECT_THAT(intermediate, ElementsAre("0", "255"));
  EXPECT_TRUE(state.decimalMode);
}

// Points and commas count only on lines that also have a digit, so neither the title nor "(.)"
// changes the mode.
TEST(LibraryExpansion, PunctuationInTitleLinesKeepsIntegerMode) {
  LibraryParse state;
  expandLibraryLines({"Title. With, punctuation", "(.)", "0", "255"}, state);
  EXPECT_FALSE(state.decimalMode);
}

TEST(LibraryExpansion, StreamingHandsRepeatedPointsOverAsOneRun) {
  LibraryParse state;
  std::vector<std::pair<std::string, std::size_t>> runs;
  // The text is copied into a string because a view is good only as long as the characters behind
  // it.
  const auto sink = [&runs](std::string_view text, std::size_t copies) {
    runs.emplace_back(std::string(text), copies);
  };
  // A run arrives as one call with its number of copies, so a large count costs no more calls than
  // a small one. The slots are counted per copy: 300 points and 3 ramp slots make 303.
  expandLibraryLine("0.5(300)", state, sink);
  expandLibraryLine("(4)", state, sink);
  EXPECT_THAT(runs, ElementsAre(std::pair<std::string, std::size_t>{"0.5", 300},
                                std::pair<std::string, std::size_t>{"N", 3}));
  EXPECT_EQ(state.slotCount, 303u);
}

// ---- Pass 2 edge cases ----

TEST(LibraryFill, TrailingRampLengthLeavesTheTail) {
  // The four N slots count for the step, 32000 / 5 = 6400, but no point follows them. Only the
  // segment from 0 to 255 has an end, so writing stops at entry 6399.
  const Loaded loaded = load({"0", "255", "(5)"});
  ASSERT_TRUE(loaded.written);
  EXPECT_EQ(loaded[0], -32766);
  // step 32000 / 5 = 6400: -32766 + 6399 * 65532 / 6400 = 32755.76
  EXPECT_EQ(loaded[6399], 32756);
  EXPECT_TRUE(loaded.holds(6400, 32767, kSentinel));
}

TEST(LibraryFill, JumpHeldOverAStretchedSegment) {
  // Z takes no slot, so there are four slots and three steps. The jump covers the segment up to
  // the next point, and N stretches that segment to two steps, so the level -32766 is held over
  // both.
  const Loaded loaded = load({"0", "255", "(0)", "(2)", "0"});
  EXPECT_THAT(loaded.intermediate, ElementsAre("0", "255", "Z", "N", "0"));
  ASSERT_TRUE(loaded.written);
  // step 32000 / 3: the rise ends before entry nearest(10666.67) = 10667.
  EXPECT_EQ(loaded[10666], 32762);  // -32766 + 10666 * 6.143625 = 32761.904
  EXPECT_TRUE(loaded.holds(10667, 31999, -32766));
  EXPECT_EQ(loaded[32000], kSentinel);
}

// With fewer than two slots there is no distance to divide the table by. The last case also stays
// at one slot, because a jump needs two slots before it.
TEST(LibraryFill, FewerThanTwoSlotsLeaveTheTable) {
  for (const Lines& lines : {Lines{}, Lines{"Title"}, Lines{"128"}, Lines{"0.5(1)", "(0)"}}) {
    const Loaded loaded = load(lines);
    EXPECT_FALSE(loaded.written);
    EXPECT_TRUE(loaded.holds(0, 32767, kSentinel));
  }
}

TEST(LibraryFill, OnePointFollowedByRampSlotsRunsButWritesNothing) {
  // Three slots, but no point after the first one: no segment ends anywhere.
  const Loaded loaded = load({"0.5", "(3)"});
  EXPECT_EQ(loaded.state.slotCount, 3u);
  EXPECT_TRUE(loaded.written);
  EXPECT_TRUE(loaded.holds(0, 32767, kSentinel));
}

TEST(LibraryFill, MalformedNumberRepeatsThePreviousPointAndTheLoadCompletes) {
  // "5-" is no whole number.
  const Loaded loaded = load({"0", "abc5x-", "255"});
  EXPECT_EQ(loaded.state.slotCount, 3u);
  EXPECT_TRUE(loaded.state.error);
  ASSERT_TRUE(loaded.written);
  EXPECT_TRUE(loaded.holds(0, 15999, -32766));
  EXPECT_EQ(loaded[16000], -32766);
  EXPECT_EQ(loaded[24000], 0);  // -32766 + 8000 * 65532 / 16000
  EXPECT_EQ(loaded[31999], 32762);
}

// There is no earlier point to repeat, so the value 0 takes its place, and the rise to 32766
// passes 16383 halfway.
TEST(LibraryFill, MalformedFirstPointIsTheZeroLine) {
  const Loaded loaded = load({"1e", "1.0"});
  EXPECT_TRUE(loaded.state.error);
  ASSERT_TRUE(loaded.written);
  EXPECT_EQ(loaded[0], 0);
  EXPECT_EQ(loaded[16000], 16383);
}

// The blank and the second decimal point are dropped, which joins both numbers to 0.503.
TEST(LibraryFill, TwoNumbersOnALineReadAsOne) {
  const Loaded loaded = load({"0.5 0.3", "0.5 0.3"});
  EXPECT_FALSE(loaded.state.error);
  // 0.503 * 32766 = 16481.298
  EXPECT_TRUE(loaded.holds(0, 31999, 16481));
}

// The exponent is understood: 0.001 * 32766 = 32.766 gives the end level 33.
TEST(LibraryFill, SmallDecimalValue) {
  const Loaded loaded = load({"0.0", "1e-3"});
  EXPECT_FALSE(loaded.state.error);
  EXPECT_EQ(loaded[0], 0);
  EXPECT_EQ(loaded[31999], 33);  // 31999 * 33 / 32000 = 32.999
}

// ---- Conversion to table units ----

struct ValueCase {
  const char* line;
  bool decimalMode;
  // Empty when the characters kept from the line do not form a number that can be read.
  std::optional<std::int32_t> expected;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << '"' << c.line << (c.decimalMode ? "\" decimal" : "\" integer");
}

class LibraryValue : public ::testing::TestWithParam<ValueCase> {};

// The same line can mean different levels in the two modes: "1" is -32510 as an integer and 32766
// as a decimal, so each case names its mode.
TEST_P(LibraryValue, TableUnits) {
  EXPECT_EQ(libraryValue(GetParam().line, GetParam().decimalMode), GetParam().expected);
}

// Integer mode: value * 65532 div 255 - 32766, the division truncating.
INSTANTIATE_TEST_SUITE_P(
    Integer, LibraryValue,
    ::testing::Values(ValueCase{"0", false, -32766}, ValueCase{"255", false, 32766},
                      ValueCase{"127", false, -129},  // 8322564 div 255 = 32637
                      ValueCase{"128", false, 128},   // 8388096 div 255 = 32894
                      ValueCase{"1", false, -32510},  // 65532 div 255 = 256
                      ValueCase{"-5", false, -32766}, ValueCase{"-0", false, -32766},
                      ValueCase{"300", false, 32766},
                      ValueCase{"99999999999999999999999999", false, 32766},
                      ValueCase{"value 64 here", false, -16319},  // 4194048 div 255 = 16447
                      ValueCase{"1 2 8", false, 128}, ValueCase{"5-", false, std::nullopt},
                      ValueCase{"--5", false, std::nullopt}, ValueCase{"1-2", false, std::nullopt},
                      ValueCase{"1e-3", false, std::nullopt}, ValueCase{"x", false, std::nullopt}));

// Decimal mode: nearest(value * 32766), ties to even, the value limited to -1..1.
INSTANTIATE_TEST_SUITE_P(
    Decimal, LibraryValue,
    ::testing::Values(ValueCase{"1e-3", true, 33},  // 32.766
                      ValueCase{"-0.5", true, -16383}, ValueCase{"0.5", true, 16383},
                      ValueCase{"0,5", true, 16383}, ValueCase{"1", true, 32766},
                      ValueCase{"1.5", true, 32766}, ValueCase{"2.5", true, 32766},
                      ValueCase{"-1", true, -32766}, ValueCase{"-7.25", true, -32766},
                      ValueCase{"0.25", true, 8192},    // 8191.5, tie to even
                      ValueCase{"0.75", true, 24574},   // 24574.5, tie to even
                      ValueCase{"-0.25", true, -8192},  // -8191.5
                      ValueCase{"0.5 0.3", true, 16481}, ValueCase{"5E-1", true, 16383},
                      ValueCase{"-5e-1", true, -16383}, ValueCase{".5", true, 16383},
                      ValueCase{"-.5", true, -16383}, ValueCase{"0", true, 0},
                      ValueCase{"1e99999", true, std::nullopt},
                      ValueCase{"5-3", true, std::nullopt}, ValueCase{".e5", true, std::nullopt},
                      ValueCase{"e5", true, std::nullopt}, ValueCase{"5e", true, std::nullopt},
                      ValueCase{"Sample 1", true, std::nullopt}));

struct NumberTextCase {
  const char* line;
  bool decimalMode;
  // The text after filtering, before it is read as a number; it may still be malformed.
  const char* text;
};

void PrintTo(const NumberTextCase& c, std::ostream* out) {
  *out << '"' << c.line << (c.decimalMode ? "\" decimal" : "\" integer");
}

class LibraryNumberText : public ::testing::TestWithParam<NumberTextCase> {};

TEST_P(LibraryNumberText, KeptCharacters) {
  EXPECT_EQ(libraryNumberText(GetParam().line, GetParam().decimalMode), GetParam().text);
}

// Decimal mode keeps the first separator only, as a point, and the first exponent letter. Integer
// mode keeps just digits and minus signs, so "1e3" becomes "13". Filtering does not judge the
// result: "5-3" passes through unchanged, and it is the conversion to table units that refuses it.
INSTANTIATE_TEST_SUITE_P(
    Characters, LibraryNumberText,
    ::testing::Values(
        NumberTextCase{"0.5 0.3", true, "0.503"}, NumberTextCase{"1.2.3", true, "1.23"},
        NumberTextCase{"1,2.3", true, "1.23"}, NumberTextCase{"-1,5e-3 V", true, "-1.5e-3"},
        NumberTextCase{"--5", true, "-5"}, NumberTextCase{"5-3", true, "5-3"},
        NumberTextCase{"0.5-", true, "0.5"}, NumberTextCase{"E-1-2", true, "E-12"},
        NumberTextCase{"1e5e-6", true, "1e5-6"}, NumberTextCase{"1e--3", true, "1e-3"},
        NumberTextCase{"x = (2) + 3;", true, "23"}, NumberTextCase{"a-5b", false, "-5"},
        NumberTextCase{"1e3", false, "13"}, NumberTextCase{"-1.5-", false, "-15-"}));

// ---- More slots than fit ----

TEST(LibrarySlotLimit, ExactlyThirtyTwoThousandAndOneSlotsFill) {
  // One point and 32000 copies are the most slots that fit: the step is 32000 / 32000 = 1, one
  // table entry for each slot distance.
  Lines lines{"0"};
  lines.push_back("255(32000)");
  const Loaded loaded = load(lines);
  EXPECT_EQ(loaded.state.slotCount, 32001u);
  EXPECT_FALSE(loaded.state.error);
  ASSERT_TRUE(loaded.written);
  // One entry per slot: the first point, then the second point on every later entry.
  EXPECT_EQ(loaded[0], -32766);
  EXPECT_TRUE(loaded.holds(1, 31999, 32766));
  EXPECT_TRUE(loaded.holds(32000, 32767, kSentinel));
}

// The 32002nd point is not handed over, so the intermediate lines end at 32001, and the fill is
// refused as a whole instead of using the points that fitted.
TEST(LibrarySlotLimit, OnePointTooManyRefusesTheFill) {
  Lines lines(32002, "0");
  lines[1] = "255";
  const Loaded loaded = load(lines);
  EXPECT_TRUE(loaded.state.tooManySlots);
  EXPECT_TRUE(loaded.state.error);
  EXPECT_EQ(loaded.intermediate.size(), 32001u);
  EXPECT_FALSE(loaded.written);
  EXPECT_TRUE(loaded.holds(0, 32767, kSentinel));
}

struct LimitCase {
  const char* situation;
  Lines lines;
  // Includes Z lines, which take no slot, so it can exceed the 32001 slots.
  std::size_t intermediateLines;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.situation;
}

class LibrarySlotLimitCases : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LibrarySlotLimitCases, ExpansionStopsAtTheLimitAndTheTableIsLeft) {
  const Loaded loaded = load(GetParam().lines);
  EXPECT_TRUE(loaded.state.tooManySlots);
  EXPECT_TRUE(loaded.state.error);
  // The count stops one above the limit however large the requested number is, which keeps it from
  // overflowing for counts of a thousand million or more.
  EXPECT_EQ(loaded.state.slotCount, 32002u);
  EXPECT_EQ(loaded.intermediate.size(), GetParam().intermediateLines);
  EXPECT_FALSE(loaded.written);
  EXPECT_TRUE(loaded.holds(0, 32767, kSentinel));
}

// In the last case 0, 0, Z are followed by a run of 32000 points, of which 31999 fit. That makes 2
// + 1 + 31999 = 32002 lines, and neither the later jump nor the 7 adds another.
INSTANTIATE_TEST_SUITE_P(
    Files, LibrarySlotLimitCases,
    ::testing::Values(LimitCase{"repeat count one too large", {"0(32002)"}, 32001},
                      LimitCase{"point after a full table", {"0(32001)", "255"}, 32001},
                      LimitCase{"ramp length too long", {"0", "(32001)", "255"}, 32001},
                      LimitCase{"repeat count of a thousand million", {"0(1000000000)"}, 32001},
                      LimitCase{"count beyond any integer type",
                                {"0", "255(999999999999999999999999999999)"},
                                32001},
                      LimitCase{"ramp length beyond any integer type",
                                {"0", "(999999999999999999999999999999)", "1"},
                                32001},
                      LimitCase{"lines after the limit are not expanded",
                                {"0", "0", "(0)", "0(32000)", "(0)", "7"},
                                32002}));

// ---- Bytes of intermediate lines ----

// Pass 1 with a sink that only counts, so that no case needs the memory it describes.
struct Counted {
  LibraryParse state;
  std::size_t bytes = 0;  // handed over, each line with its line end
};

// Goes through the streaming form line by line and multiplies by the copies instead of storing
// them, so a run that stands for 32 GiB costs only the one line.
Counted countExpansion(const Lines& lines) {
  Counted counted;
  for (const std::string& line : lines) {
    expandLibraryLine(line, counted.state, [&counted](std::string_view text, std::size_t copies) {
      counted.bytes += copies * (text.size() + 1);
    });
  }
  return counted;
}

// A point line of `length` characters: the digit 1 followed by spaces, which mean nothing.
std::string longPoint(std::size_t length) {
  // The length must be at least 1; for 0 the unsigned subtraction would wrap round to a huge
  // number.
  return "1" + std::string(length - 1, ' ');
}

constexpr std::size_t kMiB = 1024 * 1024;

struct ByteLimitCase {
  const char* situation;
  Lines lines;
  bool refused;
  std::size_t bytes;  // handed over before the limit
};

void PrintTo(const ByteLimitCase& c, std::ostream* out) {
  *out << c.situation;
}

class LibraryByteLimit : public ::testing::TestWithParam<ByteLimitCase> {};

// The bytes counted by the sink must agree with the parser's own total, so a refused run may not
// be added to it. The slot limit stays out of play, which shows that the bytes alone stop the
// expansion.
TEST_P(LibraryByteLimit, ExpansionStopsBeforeTheLimit) {
  const Counted counted = countExpansion(GetParam().lines);
  EXPECT_EQ(counted.state.expansionTooLarge, GetParam().refused);
  EXPECT_EQ(counted.state.error, GetParam().refused);
  EXPECT_FALSE(counted.state.tooManySlots);
  EXPECT_EQ(counted.bytes, GetParam().bytes);
  EXPECT_EQ(counted.state.intermediateBytes, GetParam().bytes);
  EXPECT_EQ(libraryFillsTable(counted.state), !GetParam().refused);
}

// Unlike at the slot limit, a run that does not fit is refused whole. In the jump case 16383 *
// 4096 + 4095 bytes leave one byte free, and "Z" with its line end needs two. In the last case 40
// copies pass, and the next 30 would bring the total to about 70 MiB, so none of them is handed
// over.
INSTANTIATE_TEST_SUITE_P(
    Files, LibraryByteLimit,
    ::testing::Values(
        // 32001 copies of a line of 1 MiB would be 32 GiB.
        ByteLimitCase{
            "one line of 1 MiB repeated 32001 times", {"0", longPoint(kMiB) + "(32001)"}, true, 2},
        ByteLimitCase{"one line of 1 MiB repeated a thousand million times",
                      {longPoint(kMiB) + "(1000000000)"},
                      true,
                      0},
        // 16384 lines of 4095 characters and a line end are 64 MiB exactly.
        ByteLimitCase{"exactly the limit", {longPoint(4095) + "(16384)"}, false, 64 * kMiB},
        ByteLimitCase{
            "one point past the limit", {longPoint(4095) + "(16384)", "0"}, true, 64 * kMiB},
        ByteLimitCase{"a jump past the limit",
                      {longPoint(4095) + "(16383)", longPoint(4094), "(0)"},
                      true,
                      64 * kMiB - 1},
        ByteLimitCase{"ramp slots past the limit",
                      {longPoint(4095) + "(16383)", longPoint(4095), "(3)"},
                      true,
                      64 * kMiB},
        ByteLimitCase{"two runs below the limit, together beyond it",
                      {longPoint(kMiB) + "(40)", longPoint(kMiB) + "(30)"},
                      true,
                      40 * (kMiB + 1)}));

// The 0.5 after the refused line would switch to decimal mode if it were read. The slot count of 1
// shows that the refused run is not counted either.
TEST(LibraryByteLimit, NothingAfterTheLimitIsLookedAt) {
  const Counted counted = countExpansion({"0", longPoint(kMiB) + "(32001)", "0.5", "(x)"});
  EXPECT_TRUE(counted.state.expansionTooLarge);
  EXPECT_FALSE(counted.state.decimalMode);
  EXPECT_EQ(counted.state.slotCount, 1u);
}

// ---- Files ----

using Step = LibraryLoadFailure::Step;

// The step a load failed at; nullopt for a load that completed.
std::optional<Step> failedStep(const LibraryLoadResult& result) {
  if (result) return std::nullopt;
  return result.failure().step;
}

// Whether a load wrote the table; one that failed never does.
bool tableWritten(const LibraryLoadResult& result) {
  // The first operand has to come first: a failed load has no value to look into.
  return result && result->tableWritten;
}

class LibraryFileTest : public ::testing::Test {
 protected:
  // An empty path means there is no scratch folder. A fatal failure in SetUp makes GoogleTest skip
  // the test body, so no test writes to a path relative to the working directory.
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  std::string write(const std::string& name, const std::string& content) {
    const fs::path path = folder / name;
    // Binary mode keeps line ends as given, which the CR LF cases rely on. The temporary stream is
    // closed at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string intermediatePath() const { return (folder / kLibraryIntermediateFile).string(); }

  // Both passes with an intermediate file of the test's own, whose content ends up in
  // `intermediate`.
  LibraryLoadResult loadVia(const std::string& library, SourceSamples& table,
                            std::string& intermediate) {
    const fs::path path = folder / "intermediate.txt";
    // Opened for reading and writing because the one descriptor serves both passes. It closes
    // itself when the function returns.
    const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    EXPECT_TRUE(fd) << std::strerror(errno);
    const LibraryLoadResult result = loadLibraryFileVia(library, fd.get(), table);
    intermediate = contents(path);
    return result;
  }

  // A fresh table for each load, so that untouched can tell whether a single entry was written.
  static std::unique_ptr<SourceSamples> sentinelTable() {
    auto table = std::make_unique<SourceSamples>();
    table->fill(kSentinel);
    return table;
  }
  static bool untouched(const SourceSamples& table) {
    return std::all_of(table.begin(), table.end(), [](auto v) { return v == kSentinel; });
  }

  // Must be declared before the folder path: members are initialised in the order of declaration,
  // and the path is taken from this object.
  ScratchFolder scratch{"fgx01-library"};
  const fs::path folder = scratch.path();
};

// A CR left at the end of a line would show up in the intermediate file, which is why its content
// is compared and not just the table. Entry 16000 is already at -32766 because of the jump after
// 255.
TEST_F(LibraryFileTest, CrLfAndLfGiveTheSameTable) {
  auto crlf = std::make_unique<SourceSamples>();
  auto lf = std::make_unique<SourceSamples>();
  crlf->fill(kSentinel);
  lf->fill(kSentinel);
  std::string crlfIntermediate;
  std::string lfIntermediate;
  const LibraryLoadResult withCr =
      loadVia(write("crlf.lib", "Title\r\n0\r\n255\r\n(0)\r\n0\r\n"), *crlf, crlfIntermediate);
  const LibraryLoadResult withoutCr =
      loadVia(write("lf.lib", "Title\n0\n255\n(0)\n0\n"), *lf, lfIntermediate);
  EXPECT_EQ(failedStep(withCr), std::nullopt) << withCr.reason();
  EXPECT_EQ(failedStep(withoutCr), std::nullopt) << withoutCr.reason();
  EXPECT_TRUE(tableWritten(withCr));
  EXPECT_FALSE(withCr->error);
  EXPECT_EQ(*crlf, *lf);
  EXPECT_EQ((*lf)[0], -32766);
  EXPECT_EQ((*lf)[16000], -32766);
  EXPECT_EQ(crlfIntermediate, "0\n255\nZ\n0\n");
  EXPECT_EQ(lfIntermediate, "0\n255\nZ\n0\n");
}

TEST_F(LibraryFileTest, IntermediateFileHoldsTheExpandedLines) {
  auto table = std::make_unique<SourceSamples>();
  std::string intermediate;
  // The last line has no line end in the library file but gets one in the intermediate file. Five
  // slots give a step of 32000 / 4 = 8000.
  static_cast<void>(loadVia(write("ramp.lib", "0.5(2)\r\n(3)\r\n-0.5"), *table, intermediate));
  EXPECT_EQ(intermediate, "0.5\n0.5\nN\nN\n-0.5\n");
  // 0.5 holds for one slot distance (32000 / 4), then the ramp spans three.
  EXPECT_TRUE(std::all_of(table->begin(), table->begin() + 8000,
                          [](std::int16_t v) { return v == 16383; }));
  EXPECT_EQ((*table)[20000], 0);  // 16383 - 12000 * 32766 / 24000
}

// A reader that counted only finished lines would find a single point here and leave the table
// unwritten.
TEST_F(LibraryFileTest, LastLineWithoutLineEndCounts) {
  auto table = sentinelTable();
  const LibraryLoadResult result =
      loadLibraryFile(write("short.lib", "0\r\n255"), intermediatePath(), *table);
  EXPECT_TRUE(tableWritten(result));
  EXPECT_EQ((*table)[31999], 32764);  // -32766 + 31999 * 65532 / 32000 = 32763.95
}

TEST_F(LibraryFileTest, MissingFileRemovesTheIntermediateFile) {
  // A file left from an earlier load stands there first: it has to go even though this load fails
  // before it needs an intermediate file.
  write(kLibraryIntermediateFile, "old contents\n");
  auto table = sentinelTable();
  const LibraryLoadResult result =
      loadLibraryFile((folder / "missing.lib").string(), intermediatePath(), *table);
  EXPECT_EQ(failedStep(result), Step::LibraryFileNotOpened);
  EXPECT_FALSE(tableWritten(result));
  // symlink_status does not follow links, so a link that leads nowhere would still count as being
  // there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(intermediatePath())));
  EXPECT_TRUE(untouched(*table));
}

struct RemovalCase {
  const char* situation;
  const char* library;
  // Empty for a load that completed. Malformed numbers and too many slots are no failed step; they
  // show in the result instead.
  std::optional<LibraryLoadFailure::Step> failedAt;
  bool tableWritten;
};

void PrintTo(const RemovalCase& c, std::ostream* out) {
  *out << c.situation;
}

class LibraryFileRemoval : public LibraryFileTest,
                           public ::testing::WithParamInterface<RemovalCase> {};

// Whether the load writes the table, finds too little or finds too much, the intermediate file is
// removed, including the old one that was there before.
TEST_P(LibraryFileRemoval, NoIntermediateFileIsLeftBehind) {
  write(kLibraryIntermediateFile, "old contents\n");
  const std::string library = write("file.lib", GetParam().library);
  auto table = sentinelTable();
  const LibraryLoadResult result = loadLibraryFile(library, intermediatePath(), *table);
  EXPECT_EQ(failedStep(result), GetParam().failedAt);
  EXPECT_EQ(tableWritten(result), GetParam().tableWritten);
  EXPECT_FALSE(fs::exists(fs::symlink_status(intermediatePath())));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LibraryFileRemoval,
    ::testing::Values(RemovalCase{"table written", "0\n255\n", std::nullopt, true},
                      RemovalCase{"malformed number", "0\n5-\n255\n", std::nullopt, true},
                      RemovalCase{"fewer than two slots", "128\n", std::nullopt, false},
                      RemovalCase{"too many slots", "0(40000)\n", std::nullopt, false},
                      RemovalCase{"empty file", "", std::nullopt, false}));

// The parent folder does not exist, so creating the file fails; the library file itself is fine.
TEST_F(LibraryFileTest, IntermediateFileThatCannotBeCreated) {
  auto table = sentinelTable();
  const std::string library = write("ok.lib", "0\n255\n");
  const LibraryLoadResult result =
      loadLibraryFile(library, (folder / "no-such-folder" / "x.tmp").string(), *table);
  EXPECT_EQ(failedStep(result), Step::IntermediateFileNotCreated);
  EXPECT_FALSE(result.reason().empty());
  EXPECT_EQ((*table)[0], kSentinel);
}

// The folder has a file inside, so the test shows both that the load fails and that nothing of the
// user's is deleted to make room.
TEST_F(LibraryFileTest, IntermediateFolderInTheWayIsNotRemoved) {
  fs::create_directory(intermediatePath());
  write(std::string(kLibraryIntermediateFile) + "/inside", "kept");
  auto table = sentinelTable();
  const LibraryLoadResult result =
      loadLibraryFile(write("ok.lib", "0\n255\n"), intermediatePath(), *table);
  EXPECT_EQ(failedStep(result), Step::IntermediateFileNotCreated);
  EXPECT_FALSE(result.reason().empty());
  EXPECT_EQ(contents(folder / kLibraryIntermediateFile / "inside"), "kept");
  EXPECT_TRUE(untouched(*table));
}

TEST_F(LibraryFileTest, IntermediateFileThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto table = sentinelTable();
  // Every write to /dev/full fails for lack of space, which gives a write error without filling a
  // disk.
  const UniqueFd full(::open("/dev/full", O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(full) << std::strerror(errno);
  const LibraryLoadResult result =
      loadLibraryFileVia(write("ok.lib", "0\n255\n"), full.get(), *table);
  EXPECT_EQ(failedStep(result), Step::IntermediateFileFailed);
  EXPECT_FALSE(result.reason().empty());
  EXPECT_EQ((*table)[0], kSentinel);
}

TEST_F(LibraryFileTest, IntermediateFileThatRunsOutOfRoom) {
  std::string lines;
  // Writes 1000 times 6 bytes, 6000 in all, so the expanded lines cannot fit under the limit of
  // 4096 bytes.
  for (int i = 0; i < 1000; ++i) lines += "0\n255\n";
  const std::string library = write("long.lib", lines);
  auto table = sentinelTable();
  const LibraryLoadResult result = [&] {
    // The limit object lives only inside the lambda, after the library file has been written, so
    // just the load runs under it.
    const FileSizeLimit limit(4096);
    return loadLibraryFile(library, intermediatePath(), *table);
  }();
  EXPECT_EQ(failedStep(result), Step::IntermediateFileFailed);
  EXPECT_EQ(result.reason(), std::strerror(EFBIG));
  EXPECT_TRUE(untouched(*table));
  EXPECT_FALSE(fs::exists(fs::symlink_status(intermediatePath())));
}

// A folder exists and is found, so it counts as a failed read and not as a file that could not be
// opened.
TEST_F(LibraryFileTest, LibraryFileThatCannotBeRead) {
  fs::create_directory(folder / "folder.lib");
  auto table = sentinelTable();
  const LibraryLoadResult result =
      loadLibraryFile((folder / "folder.lib").string(), intermediatePath(), *table);
  EXPECT_EQ(failedStep(result), Step::LibraryFileReadFailed);
  EXPECT_FALSE(result.reason().empty());
  EXPECT_EQ((*table)[0], kSentinel);
}

TEST_F(LibraryFileTest, TooManySlotsWritesOnlyWhatFits) {
  auto table = sentinelTable();
  std::string intermediate;
  const LibraryLoadResult result =
      loadVia(write("huge.lib", "1(1000000000)\n"), *table, intermediate);
  EXPECT_EQ(failedStep(result), std::nullopt) << result.reason();
  EXPECT_TRUE(result->error);
  EXPECT_FALSE(tableWritten(result));
  // Each of the 32001 lines that fit is "1" and a line end, two bytes.
  EXPECT_EQ(intermediate.size(), 2u * 32001u);
  EXPECT_EQ((*table)[0], kSentinel);
}

TEST_F(LibraryFileTest, HugeExpansionWritesAlmostNothingAndEndsAtOnce) {
  auto table = sentinelTable();
  std::string intermediate;
  const LibraryLoadResult result = [&] {
    // The deadline covers this block only and guards against the 32 GiB expansion being produced
    // after all.
    const Deadline deadline("loading a line of 1 MiB repeated 32001 times",
                            std::chrono::seconds(5));
    return loadVia(write("huge.lib", "0\n" + longPoint(kMiB) + "(32001)\n"), *table, intermediate);
  }();
  EXPECT_EQ(failedStep(result), std::nullopt) << result.reason();
  EXPECT_TRUE(result->error);
  EXPECT_FALSE(tableWritten(result));
  // Only the first point is there: the run behind it breaks the byte limit and is refused before
  // one copy is written.
  EXPECT_EQ(intermediate, "0\n");
  EXPECT_TRUE(untouched(*table));
}

// ---- What the library file may be ----

// A file of `size` bytes that begins with `text`, without writing them all.
void writeSparse(const fs::path& path, const std::string& text, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary) << text;
  // The stream is already closed here, so the file is extended from its final length. The added
  // part reads as NUL bytes and need not take up disk space.
  fs::resize_file(path, size);
}

TEST_F(LibraryFileTest, FileUpToTheSizeLimitLoads) {
  // The rest of the file is NUL bytes: one long line without a digit, which is ignored.
  writeSparse(folder / "large.lib", "0\n255\n", kLibraryFileByteLimit);
  auto table = sentinelTable();
  const LibraryLoadResult result =
      loadLibraryFile((folder / "large.lib").string(), intermediatePath(), *table);
  EXPECT_EQ(failedStep(result), std::nullopt) << result.reason();
  EXPECT_TRUE(tableWritten(result));
  EXPECT_EQ((*table)[0], -32766);
}

struct RefusedLibraryCase {
  const char* situation;
  // Puts the file at the given path.
  void (*make)(const fs::path& path);
  // Compared as a whole, so the wording belongs to what is tested.
  const char* reason;
};

void PrintTo(const RefusedLibraryCase& c, std::ostream* out) {
  *out << c.situation;
}

// GTEST_SKIP returns from this helper only; the test that called it has to look at IsSkipped and
// return by itself.
void linkTo(const char* target, const fs::path& path) {
  if (!fs::exists(target)) GTEST_SKIP() << "no " << target;
  fs::create_symlink(target, path);
}

class RefusedLibraryFile : public LibraryFileTest,
                           public ::testing::WithParamInterface<RefusedLibraryCase> {};

TEST_P(RefusedLibraryFile, FailsAtOnceWithTheReason) {
  const fs::path path = folder / "special.lib";
  GetParam().make(path);
  // Stops here when the helper skipped the case or could not make the file, as there is nothing to
  // load then.
  if (IsSkipped() || HasFatalFailure()) return;
  auto table = sentinelTable();
  const LibraryLoadResult result = [&] {
    // Opening a FIFO that has no writer can block for ever, and /dev/zero never ends, so a load
    // that does not check the file type first would hang here.
    const Deadline deadline(std::string("loading a ") + GetParam().situation);
    return loadLibraryFile(path.string(), intermediatePath(), *table);
  }();
  EXPECT_EQ(failedStep(result), Step::LibraryFileReadFailed);
  EXPECT_EQ(result.reason(), GetParam().reason);
  EXPECT_FALSE(tableWritten(result));
  EXPECT_TRUE(untouched(*table));
  EXPECT_FALSE(fs::exists(fs::symlink_status(intermediatePath())));
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in the
// struct. The last case is a single byte above the size that the test before still loads.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLibraryFile,
    ::testing::Values(RefusedLibraryCase{"FIFO",
                                         [](const fs::path& path) {
                                           ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0)
                                               << std::strerror(errno);
                                         },
                                         "Not a regular file"},
                      RefusedLibraryCase{"link to /dev/zero",
                                         [](const fs::path& path) { linkTo("/dev/zero", path); },
                                         "Not a regular file"},
                      RefusedLibraryCase{"link to /dev/urandom",
                                         [](const fs::path& path) { linkTo("/dev/urandom", path); },
                                         "Not a regular file"},
                      RefusedLibraryCase{"folder",
                                         [](const fs::path& path) { fs::create_directory(path); },
                                         "Not a regular file"},
                      RefusedLibraryCase{"file one byte over the limit",
                                         [](const fs::path& path) {
                                           writeSparse(path, "0\n255\n", kLibraryFileByteLimit + 1);
                                         },
                                         "File larger than 16 MiB"}));

// ---- Whatever stands at the intermediate file's name ----

struct InTheWayCase {
  const char* situation;
  // Puts something at `path` that may lead to `victim`, a file of the user's elsewhere.
  void (*make)(const fs::path& path, const fs::path& victim);
};

void PrintTo(const InTheWayCase& c, std::ostream* out) {
  *out << c.situation;
}

class IntermediateInTheWay : public LibraryFileTest,
                             public ::testing::WithParamInterface<InTheWayCase> {};

// The load must succeed with something already standing at the intermediate file's name. That
// entry is removed and a new file made, rather than the old one being opened and cut to length,
// which would empty the file a link leads to.
TEST_P(IntermediateInTheWay, IsReplacedWithoutTouchingWhatItLeadsTo) {
  fs::create_directory(folder / "home");
  const fs::path victim = folder / "home" / ".profile";
  std::ofstream(victim, std::ios::binary) << "# start-up file\n";
  GetParam().make(intermediatePath(), victim);
  auto table = sentinelTable();
  const LibraryLoadResult result = [&] {
    const Deadline deadline(std::string("loading past a ") + GetParam().situation);
    return loadLibraryFile(write("ramp.lib", "0\n255\n"), intermediatePath(), *table);
  }();
  EXPECT_EQ(failedStep(result), std::nullopt) << result.reason();
  EXPECT_TRUE(tableWritten(result));
  EXPECT_EQ((*table)[0], -32766);
  EXPECT_EQ(contents(victim), "# start-up file\n");
  // A count of 1 shows that the hard link made by the case is gone while the file itself remains.
  EXPECT_EQ(fs::hard_link_count(victim), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(intermediatePath())));
  // The link to a missing file points at this name; writing through the link would have created
  // it.
  EXPECT_FALSE(fs::exists(folder / "home" / "created"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, IntermediateInTheWay,
    ::testing::Values(InTheWayCase{"symbolic link to a file",
                                   [](const fs::path& path, const fs::path& victim) {
                                     fs::create_symlink(victim, path);
                                   }},
                      InTheWayCase{"symbolic link to a missing file",
                                   [](const fs::path& path, const fs::path& victim) {
                                     fs::create_symlink(victim.parent_path() / "created", path);
                                   }},
                      InTheWayCase{"hard link to a file",
                                   [](const fs::path& path, const fs::path& victim) {
                                     fs::create_hard_link(victim, path);
                                   }},
                      InTheWayCase{"FIFO",
                                   [](const fs::path& path, const fs::path&) {
                                     ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0)
                                         << std::strerror(errno);
                                   }},
                      InTheWayCase{"file of an earlier load",
                                   [](const fs::path& path, const fs::path&) {
                                     std::ofstream(path, std::ios::binary) << "0\n0\n";
                                   }}));

TEST_F(LibraryFileTest, IntermediateOfAnotherUserIsLeftAlone) {
  // Changing the owner of a file needs root, so the test runs only there.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kNobody = 65534;
  const fs::path victim = folder / "victim";
  std::ofstream(victim, std::ios::binary) << "theirs\n";
  // Covers a plain file and a link, since the owner that counts is that of the entry at the name
  // and not of the file behind a link.
  for (const bool link : {false, true}) {
    if (link) {
      fs::create_symlink(victim, intermediatePath());
      // lchown changes the link itself; chown would follow it and give the victim away instead.
      ASSERT_EQ(::lchown(intermediatePath().c_str(), kNobody, kNobody), 0);
    } else {
      std::ofstream(intermediatePath(), std::ios::binary) << "theirs\n";
      ASSERT_EQ(::chown(intermediatePath().c_str(), kNobody, kNobody), 0);
    }
    auto table = sentinelTable();
    const LibraryLoadResult result =
        loadLibraryFile(write("ramp.lib", "0\n255\n"), intermediatePath(), *table);
    EXPECT_EQ(failedStep(result), Step::IntermediateFileNotCreated) << link;
    EXPECT_EQ(result.reason(), "Owned by another user");
    EXPECT_TRUE(untouched(*table));
    // The entry is still of the same kind, so it was neither removed nor replaced.
    EXPECT_EQ(fs::is_symlink(intermediatePath()), link);
    EXPECT_EQ(contents(victim), "theirs\n");
    EXPECT_EQ(contents(intermediatePath()), "theirs\n");
    // Removes the link and not its target, and clears the name, without which the link for the
    // second round could not be created.
    fs::remove(intermediatePath());
  }
}

}  // namespace

}  // namespace fgx01
