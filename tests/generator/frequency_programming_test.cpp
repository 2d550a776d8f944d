/*
 * Checks how a generator state becomes the bytes of a frequency packet. computeFrequencyProgram
 * derives four values from the state (sweep step, frequency word, tick count and flags), and
 * buildFrequencyPacket lays them out, low byte first, behind a three-byte header. The
 * parameterized table follows whole packets from state to bytes; the other tests take one value at
 * a time to its limits, rounding and special cases. Expected numbers follow from two relations
 * seen in the cases: a word of hertz x 2^32 / 12e6 rounded to a multiple of 16, and 400 ticks per
 * second of linear sweep.
 */
#include "generator/frequency_programming.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "generator/generator_packets.h"

namespace fgx01 {

namespace {

// Reads blank-separated hex numbers and stops at the first token that is not one, so a typing
// error in an expected text shortens the result and fails the comparison. Values above FF would
// keep just their low byte.
std::vector<std::uint8_t> hexBytes(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::uint8_t> bytes;
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// Both ends are included, hence the + 1: from 3 to 10 gives the eight bytes of the sweep step. The
// caller must keep to within the packet, as nothing is checked here.
std::vector<std::uint8_t> bytesOf(const FrequencyPacket& packet, std::size_t from, std::size_t to) {
  return {packet.begin() + static_cast<std::ptrdiff_t>(from),
          packet.begin() + static_cast<std::ptrdiff_t>(to) + 1};
}

// Frequencies are in hertz and the time in seconds. The range code and setting keep their
// defaults, which is enough because a sweep takes its frequency word from the start frequency.
GeneratorState sweep(double start, double stop, double seconds, bool logarithmic) {
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.sweepStartFrequency = start;
  state.sweepStopFrequency = stop;
  state.sweepTime = seconds;
  state.logarithmicSweep = logarithmic;
  return state;
}

// The setting is in the unit of the range, not in hertz: 1000 in range 8 means 1000 kHz.
GeneratorState fixedFrequency(WaveformKind kind, int rangeCode, double setting) {
  GeneratorState state;
  state.waveformKind = kind;
  state.rangeCode = rangeCode;
  state.frequencySetting = setting;
  return state;
}

struct WorkedPacket {
  const char* situation;
  GeneratorState state;
  const char* sweepStep;
  const char* frequencyWord;
  const char* tickCount;
  std::uint8_t flags;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WorkedPacket. It makes a failing row show its situation instead of a dump of the object's bytes.
void PrintTo(const WorkedPacket& c, std::ostream* out) {
  *out << c.situation;
}

class FrequencyPacketWorkedValues : public ::testing::TestWithParam<WorkedPacket> {};

TEST_P(FrequencyPacketWorkedValues, BytesOnTheWire) {
  const WorkedPacket& c = GetParam();
  const FrequencyPacket packet = buildFrequencyPacket(computeFrequencyProgram(c.state));
  // The header is the same for every row. Then come 8 bytes of step, 6 of word, 4 of ticks and the
  // flags in byte 21.
  EXPECT_EQ(bytesOf(packet, 0, 2), hexBytes("0E 02 00"));
  EXPECT_EQ(bytesOf(packet, 3, 10), hexBytes(c.sweepStep));
  EXPECT_EQ(bytesOf(packet, 11, 16), hexBytes(c.frequencyWord));
  EXPECT_EQ(bytesOf(packet, 17, 20), hexBytes(c.tickCount));
  EXPECT_EQ(packet[21], c.flags);
}

// For 1 kHz, 1000 x 2^32 / 12e6 = 357 913.9, which is 22 369.6 sixteens; rounded to 22 370 that
// makes 357 920, or 0x057620, sent as 20 76 05. Ten seconds give 4000 ticks (A0 0F) in a linear
// sweep and 500 (F4 01) in a logarithmic one. Test names use the row index because GoogleTest
// allows no blanks in them.
INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyPacketWorkedValues,
    ::testing::Values(
        WorkedPacket{"sine 1 kHz in the 1kHz range", fixedFrequency(WaveformKind::Sine, 5, 1000),
                     "00 00 00 00 00 00 00 00", "20 76 05 00 00 00", "E8 03 00 00", 0x00},
        WorkedPacket{"1000 kHz in the 1M range", fixedFrequency(WaveformKind::Sine, 8, 1000),
                     "00 00 00 00 00 00 00 00", "50 55 55 15 00 00", "E8 03 00 00", 0x00},
        WorkedPacket{"linear sweep up", sweep(1000, 10000, 10, false), "1C 22 6E 4E 25 03 00 00",
                     "20 76 05 00 00 00", "A0 0F 00 00", 0x00},
        WorkedPacket{"logarithmic sweep up", sweep(1000, 10000, 10, true),
                     "10 71 73 2A 19 00 00 00", "20 76 05 00 00 00", "F4 01 00 00", 0x02},
        WorkedPacket{"logarithmic sweep down", sweep(10000, 1000, 10, true),
                     "72 88 B8 39 95 0C 00 00", "00 9D 36 00 00 00", "F4 01 00 00", 0x06}),
    [](const auto& info) { return "row" + std::to_string(info.index + 1); });

TEST(FrequencyWord, LowestRangeGivesZeroUpToAbout22MilliHertz) {
  struct Case {
    double millihertz;
    std::uint64_t word;
  };
  // One hertz is 22.37 steps of 16, so 22 mHz is 0.49 steps and rounds to 0, while 50 mHz is 1.12
  // steps and gives 16.
  for (const Case c : {Case{5, 0}, Case{10, 0}, Case{22, 0}, Case{50, 16}}) {
    const FrequencyProgram program =
        computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, 1, c.millihertz));
    EXPECT_EQ(program.frequencyWord, c.word) << c.millihertz << " mHz";
  }
}

TEST(FrequencyWord, EveryRangeConvertsItsUnitToHertz) {
  // The same 1 kHz expressed in four ranges gives one word; 1 Hz in three ranges too.
  EXPECT_EQ(computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, 6, 1000)).frequencyWord,
            357920u);
  // A setting of 1 lies below the 100k range's minimum of 10. The calculation converts what it is
  // given and does not hold it to the range's limits; the 1000 mHz case below relies on this too.
  EXPECT_EQ(computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, 7, 1)).frequencyWord,
            357920u);
  EXPECT_EQ(computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, 8, 1)).frequencyWord,
            357920u);
  // 1 Hz: nearest(22.37) = 22 steps of 16.
  for (int range : {2, 3, 4}) {
    EXPECT_EQ(computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, range, 1)).frequencyWord,
              352u)
        << range;
  }
  EXPECT_EQ(computeFrequencyProgram(fixedFrequency(WaveformKind::Sine, 1, 1000)).frequencyWord,
            352u);
}

TEST(FrequencyWord, AlwaysAMultipleOf16AndWithinFortyEightBits) {
  for (double hz = 0.05; hz <= 1e6; hz *= 1.7) {
    // Forty-eight bits is what the packet's six bytes can carry. The factor 1.7 spreads some
    // thirty frequencies over all the ranges.
    const std::uint64_t word = frequencyWord(hz);
    EXPECT_EQ(word % 16, 0u) << hz;
    EXPECT_LT(word, std::uint64_t{1} << 48) << hz;
  }
}

TEST(SweepStep, EqualStartAndStopSendsZeroAndNoDirectionBit) {
  const FrequencyProgram linear = computeFrequencyProgram(sweep(5000, 5000, 10, false));
  EXPECT_EQ(linear.sweepStep, 0u);
  // The direction bit requires a stop below the start, so equal ends leave it out; the logarithmic
  // flag does not depend on the ends.
  EXPECT_EQ(linear.sweepFlags, 0);
  const FrequencyProgram logarithmic = computeFrequencyProgram(sweep(5000, 5000, 10, true));
  EXPECT_EQ(logarithmic.sweepStep, 0u);
  EXPECT_EQ(logarithmic.sweepFlags, kSweepFlagLogarithmic);
}

TEST(SweepStep, LogarithmicIsAThirtySecondUpAndFourTimesDown) {
  // Linear step up 3 458 764 513 820.54: a 32nd is 108 086 391 056.9, four times is
  // 13 835 058 055 282.2, each sent as its integer part.
  EXPECT_EQ(sweepStep(1000, 10000, 10, false), 3458764513820u);
  EXPECT_EQ(sweepStep(1000, 10000, 10, true), 108086391056u);
  EXPECT_EQ(sweepStep(10000, 1000, 10, false), 3458764513820u);
  // The factor must be applied before the fraction is dropped: four times the integer part 3 458
  // 764 513 820 would end in 280, not 282.
  EXPECT_EQ(sweepStep(10000, 1000, 10, true), 13835058055282u);
}

TEST(SweepStep, NeverBelowOneWhileStartAndStopDiffer) {
  // 1 Hz over 100 000 s: 2^64 / 12e6 / 4e7 = 38 430.7 per tick, a 32nd of it logarithmic.
  EXPECT_EQ(sweepStep(1000, 1001, 100000, false), 38430u);
  EXPECT_EQ(sweepStep(1, 2, 100000, true), 1200u);
  // 10 uHz over 100 000 s is far less than one unit per tick.
  EXPECT_EQ(sweepStep(1000, 1000.00001, 100000, false), 1u);
  EXPECT_EQ(sweepStep(1000.00001, 1000, 100000, true), 1u);
}

TEST(SweepStep, ZeroTimeSaturatesInsteadOfOverflowing) {
  // Zero seconds means zero ticks to divide by, and converting an out-of-range floating value to
  // an integer is undefined in C++, so the largest step stands in. Equal ends are still answered
  // with 0.
  EXPECT_EQ(sweepStep(1000, 2000, 0, false), UINT64_MAX);
  EXPECT_EQ(sweepStep(1000, 1000, 0, false), 0u);
}

TEST(TickCount, SweepTimesAndEveryOtherKind) {
  struct Case {
    WaveformKind kind;
    double seconds;
    bool logarithmic;
    std::uint32_t ticks;
  };
  // Linear sweeps count 400 ticks per second, halves rounded to even; logarithmic ones take an
  // eighth of that, so 3 s gives 1200 / 8 = 150. Other kinds get 1000 whatever the time and the
  // logarithmic setting.
  const Case cases[] = {
      {WaveformKind::Sweep, 1, false, 400},
      {WaveformKind::Sweep, 1, true, 50},
      {WaveformKind::Sweep, 100000, false, 40000000},
      {WaveformKind::Sweep, 100000, true, 5000000},
      {WaveformKind::Sweep, 0.03125, false, 12},  // 12.5 rounds to the even 12
      {WaveformKind::Sweep, 0.09375, false, 38},  // 37.5 rounds to the even 38
      {WaveformKind::Sweep, 3, true, 150},
      {WaveformKind::Sweep, 1.0025, true, 50},  // 401 / 8 drops the remainder
      {WaveformKind::Sine, 10, true, 1000},
      {WaveformKind::Library, 10, false, 1000},
      {WaveformKind::None, 10, false, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tickCount(c.kind, c.seconds, c.logarithmic), c.ticks)
        << waveformCode(c.kind) << " " << c.seconds << " " << c.logarithmic;
  }
  GeneratorState longest = sweep(1000, 2000, 100000, false);
  // The longest time here, 40 000 000 ticks or 0x02625A00, fits the four-byte field.
  EXPECT_EQ(bytesOf(buildFrequencyPacket(computeFrequencyProgram(longest)), 17, 20),
            hexBytes("00 5A 62 02"));
}

TEST(SweepFlags, FollowLogAndDirectionOnlyFromTheSweepKindOn) {
  struct Case {
    WaveformKind kind;
    double start;
    double stop;
    bool logarithmic;
    std::uint8_t flags;
  };
  // Bit 2 means logarithmic and bit 4 means the stop lies below the start, so both together give
  // 6. The library kind gets them like the sweep; the remaining kinds send 0 even when both
  // conditions hold.
  const Case cases[] = {
      {WaveformKind::Sweep, 1000, 10000, false, 0},   {WaveformKind::Sweep, 1000, 10000, true, 2},
      {WaveformKind::Sweep, 10000, 1000, false, 4},   {WaveformKind::Sweep, 10000, 1000, true, 6},
      {WaveformKind::Library, 10000, 1000, true, 6},  {WaveformKind::Library, 1000, 10000, true, 2},
      {WaveformKind::Triangle, 10000, 1000, true, 0}, {WaveformKind::Sine, 10000, 1000, true, 0},
      {WaveformKind::None, 10000, 1000, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweepFlags(c.kind, c.start, c.stop, c.logarithmic), c.flags)
        << waveformCode(c.kind) << " " << c.start << "->" << c.stop << " " << c.logarithmic;
  }
}

// With the sweep fields set to a downward logarithmic sweep, every kind but the sweep sends no
// step and 1000 ticks; the library waveform still carries the sweep flags.
TEST(FrequencyPacket, OutsideTheSweepOnlyTheFrequencyAndTheLibraryFlagsMatter) {
  const std::pair<WaveformKind, std::uint8_t> cases[] = {
      {WaveformKind::Square, 0x00}, {WaveformKind::Sine, 0x00}, {WaveformKind::Library, 0x06}};
  for (const auto& [kind, flags] : cases) {
    GeneratorState state = fixedFrequency(kind, 5, 1000);
    state.sweepStartFrequency = 10000;
    state.sweepStopFrequency = 1000;
    state.sweepTime = 10;
    state.logarithmicSweep = true;
    const FrequencyPacket packet = buildFrequencyPacket(computeFrequencyProgram(state));
    EXPECT_EQ(bytesOf(packet, 3, 10), hexBytes("00 00 00 00 00 00 00 00")) << waveformCode(kind);
    EXPECT_EQ(bytesOf(packet, 11, 16), hexBytes("20 76 05 00 00 00")) << waveformCode(kind);
    EXPECT_EQ(bytesOf(packet, 17, 20), hexBytes("E8 03 00 00")) << waveformCode(kind);
    EXPECT_EQ(packet[21], flags) << waveformCode(kind);
  }
}

TEST(FrequencyPacket, SweepUsesTheStartFrequencyNotTheSetting) {
  GeneratorState state = sweep(10000, 1000, 10, false);
  state.rangeCode = 8;
  state.frequencySetting = 1000;
  // 10 000 Hz is 223 696.2 steps of 16, and 223 696 x 16 = 0x369D00. Had the setting of 1000 kHz
  // been used, the word would be 0x15555550.
  EXPECT_EQ(computeFrequencyProgram(state).frequencyWord, 0x369D00u);
}

}  // namespace

}  // namespace fgx01
