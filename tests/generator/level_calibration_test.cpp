/*
 * Checks how volts, offset codes and trims become the bytes of the level image. The amplitude byte
 * is volts x factor x 25.5, rounded, where the factor is 0.9 + trim / 100; small results are then
 * corrected downwards, sine and triangle are boosted high in the 1 MHz range, and the result stays
 * within 0 to 255. Table rows are built by small helpers that nest, and stateFor turns a row into
 * the GeneratorState under test. The offset byte scales the distance from code 127 by a factor of
 * the same form.
 */
#include "generator/level_calibration.h"

#include <gtest/gtest.h>

#include <ostream>

namespace fgx01 {

namespace {

// The defaults describe a plain 1000 Hz setting in range 5 with the start trims, so a row names
// only what differs.
struct LevelCase {
  const char* situation;
  WaveformKind kind;
  double volts;
  int rangeCode = 5;
  double frequency = 1000;
  CalibrationTrims trims = {};
  WaveformKind sweepBase = WaveformKind::Sine;
  int expected = 0;
};

// GoogleTest finds this overload by the argument's type and prints the situation for a failing
// row; without it the raw bytes of the struct would be shown.
void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << c.situation;
}

// Fields not copied here keep their start values, so the offset code stays 127 and the output off.
GeneratorState stateFor(const LevelCase& c) {
  GeneratorState state;
  state.waveformKind = c.kind;
  state.amplitudeSetting = c.volts;
  state.rangeCode = c.rangeCode;
  state.frequencySetting = c.frequency;
  state.trims = c.trims;
  state.sweepBaseWaveform = c.sweepBase;
  return state;
}

// expected is the last field, behind several defaulted ones, so it is assigned by name instead of
// listing them all.
LevelCase amplitude(const char* situation, WaveformKind kind, double volts, int expected) {
  LevelCase c{situation, kind, volts};
  c.expected = expected;
  return c;
}

// Takes the case by value and returns the changed copy, which lets the helpers be nested in any
// order as long as they set different fields.
LevelCase withTrims(LevelCase c, CalibrationTrims trims) {
  c.trims = trims;
  return c;
}

// The frequency is in the unit of the range: in range 8, 1000 means 1000 kHz.
LevelCase inRange(LevelCase c, int rangeCode, double frequency) {
  c.rangeCode = rangeCode;
  c.frequency = frequency;
  return c;
}

LevelCase sweepOf(LevelCase c, WaveformKind base) {
  c.sweepBase = base;
  return c;
}

class AmplitudeByte : public ::testing::TestWithParam<LevelCase> {};

TEST_P(AmplitudeByte, Table) {
  const LevelCase& c = GetParam();
  EXPECT_EQ(amplitudeByte(stateFor(c)), c.expected) << c.situation;
}

constexpr WaveformKind kSine = WaveformKind::Sine;
constexpr WaveformKind kSquare = WaveformKind::Square;
constexpr WaveformKind kTriangle = WaveformKind::Triangle;
constexpr WaveformKind kSweep = WaveformKind::Sweep;
constexpr WaveformKind kLibrary = WaveformKind::Library;

// Sine at 10 Vpp gives 10 x 0.95 x 25.5 = 242.25, hence 242. The correction grows as the byte
// shrinks: 58 loses 1, 24 loses 2 and 5 loses 3. At 1000 kHz a sine is boosted by 1.16, so 121
// becomes 140, while 242 would become 281 and stops at 255.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, AmplitudeByte,
    ::testing::Values(amplitude("sine 10 Vpp", kSine, 10, 242),
                      withTrims(amplitude("sine 10 Vpp, Gain_1 10", kSine, 10, 255), {5, 10, 5}),
                      withTrims(amplitude("sine 10 Vpp, Gain_1 0", kSine, 10, 230), {5, 0, 5}),
                      amplitude("sine 5 Vpp", kSine, 5, 121),
                      amplitude("sine 2.4 Vpp: 58 corrected", kSine, 2.4, 57),
                      amplitude("sine 1 Vpp: 24 corrected", kSine, 1, 22),
                      amplitude("sine 0.2 Vpp: 5 corrected", kSine, 0.2, 2),
                      amplitude("sine 0.1 Vpp: 2 corrected to 0", kSine, 0.1, 0),
                      inRange(amplitude("sine 5 Vpp at 1000 kHz", kSine, 5, 140), 8, 1000),
                      inRange(amplitude("sine 10 Vpp at 1000 kHz, limited", kSine, 10, 255), 8,
                              1000),
                      inRange(amplitude("triangle 5 Vpp at 500 kHz", kTriangle, 5, 136), 8, 500)));

// The unused gain trim is set to the opposite extreme, so picking the wrong one gives 255 in place
// of 230 or the reverse. A sweep takes the trim of its base waveform. Without a trim the factor is
// 1: 5 x 25.5 = 127.5, hence 128.
INSTANTIATE_TEST_SUITE_P(
    TrimsByWaveform, AmplitudeByte,
    ::testing::Values(
        withTrims(amplitude("square uses Gain_2", kSquare, 10, 230), {5, 10, 0}),
        withTrims(amplitude("square ignores Gain_1", kSquare, 10, 255), {5, 0, 10}),
        withTrims(amplitude("triangle uses Gain_1", kTriangle, 10, 230), {5, 0, 10}),
        sweepOf(withTrims(amplitude("sweep of a square uses Gain_2", kSweep, 10, 230), {5, 10, 0}),
                kSquare),
        sweepOf(withTrims(amplitude("sweep of a sine uses Gain_1", kSweep, 10, 230), {5, 0, 10}),
                kSine),
        sweepOf(withTrims(amplitude("sweep of a triangle uses Gain_1", kSweep, 10, 255),
                          {5, 10, 0}),
                kTriangle),
        withTrims(amplitude("library waveform has no trim", kLibrary, 10, 255), {0, 0, 0}),
        withTrims(amplitude("no waveform has no trim", WaveformKind::None, 5, 128), {0, 0, 0})));

INSTANTIATE_TEST_SUITE_P(SmallAmplitudeCorrection, AmplitudeByte,
                         ::testing::Values(
                             // 2.48 x 0.95 x 25.5 = 60.08: exactly 60 is left alone.
                             amplitude("byte 60 is not corrected", kSine, 2.48, 60),
                             // 2.44 x 0.95 x 25.5 = 59.11: 59 less nearest(0.56).
                             amplitude("byte 59 is corrected", kSine, 2.44, 58),
                             // Without a trim 2.353 x 25.5 = 60.0 and 2.3137 x 25.5 = 59.0.
                             amplitude("library byte 60", kLibrary, 2.353, 60),
                             amplitude("library byte 59", kLibrary, 2.3137, 58),
                             amplitude("never below 0", kLibrary, 0.01, 0),
                             amplitude("zero volts", kSine, 0, 0)));

// Each row that must stay unboosted expects the same byte as at low frequency. The boost starts
// from 1 at 400 kHz for a sine and at 100 kHz for a triangle, so it sets in without a jump.
INSTANTIATE_TEST_SUITE_P(
    OneMegahertzBoost, AmplitudeByte,
    ::testing::Values(
        inRange(amplitude("not for the square", kSquare, 5, 121), 8, 1000),
        sweepOf(inRange(amplitude("not during a sweep of a sine", kSweep, 5, 121), 8, 1000), kSine),
        sweepOf(inRange(amplitude("not during a sweep of a triangle", kSweep, 5, 121), 8, 1000),
                kTriangle),
        inRange(amplitude("not for a library waveform", kLibrary, 5, 128), 8, 1000),
        inRange(amplitude("not in the 100k range", kSine, 5, 121), 7, 100),
        inRange(amplitude("sine not at 400 kHz itself", kSine, 5, 121), 8, 400),
        inRange(amplitude("triangle not at 100 kHz itself", kTriangle, 5, 121), 8, 100),
        // (1000 - 100) / 1000 x 0.3 + 1 = 1.27; 121 x 1.27 = 153.67.
        inRange(amplitude("triangle at 1000 kHz", kTriangle, 5, 154), 8, 1000),
        // (700 - 400) / 600 x 0.16 + 1 = 1.08; 121 x 1.08 = 130.68.
        inRange(amplitude("sine at 700 kHz", kSine, 5, 131), 8, 700)));

TEST(CalibratedOffsetByte, WorkedValues) {
  struct Case {
    int code;
    int trim;
    int expected;
  };
  // Code 64 with trim 5 lies 63 below the centre: 127 - 63 x 0.95 = 67.15, hence 67. Trim 10 means
  // factor 1 and leaves the code as it is.
  const Case cases[] = {{127, 5, 127}, {255, 5, 249},  {254, 5, 248}, {0, 5, 6},   {0, 0, 13},
                        {0, 10, 0},    {255, 10, 255}, {255, 0, 242}, {64, 5, 67}, {192, 5, 189}};
  for (const Case& c : cases) {
    EXPECT_EQ(calibratedOffsetByte(static_cast<std::uint8_t>(c.code), c.trim), c.expected)
        << "code " << c.code << " trim " << c.trim;
  }
}

// Code 127 has no distance to scale. Code 128 has a distance of 1, and even the smallest factor
// here, 0.9, gives 127.9, which rounds back to 128.
TEST(CalibratedOffsetByte, ZeroVoltsNeverMovesWhateverTheTrim) {
  for (int trim = 0; trim <= 10; ++trim) {
    EXPECT_EQ(calibratedOffsetByte(127, trim), 127) << trim;
    EXPECT_EQ(calibratedOffsetByte(128, trim), 128) << trim;
  }
}

// Trim 1000 gives the factor 10.9, so code 255 would go to 127 + 128 x 10.9 = 1522 and code 0 to
// -1257; both stop at the ends of the byte.
TEST(CalibratedOffsetByte, HandEditedTrimsStayWithinTheByte) {
  EXPECT_EQ(calibratedOffsetByte(255, 1000), 255);
  EXPECT_EQ(calibratedOffsetByte(0, 1000), 0);
  EXPECT_EQ(calibratedOffsetByte(255, -1000), 0);  // k = -9.1 pulls far below 0
}

TEST(AmplitudeByte, HandEditedGainTrimsStayWithinTheByte) {
  GeneratorState state;
  state.waveformKind = WaveformKind::Sine;
  state.amplitudeSetting = 10;
  state.trims.Gain_1 = 50;  // k = 1.4
  // 10 x 1.4 x 25.5 = 357. Cut down to eight bits without a limit, that would turn into 101, a
  // much lower level.
  EXPECT_EQ(amplitudeByte(state), 255);
  state.trims.Gain_1 = 1000000;
  EXPECT_EQ(amplitudeByte(state), 255);
}

TEST(ComputeLevelImage, WritesOffsetAmplitudeZeroAndSweepRunning) {
  GeneratorState state;
  state.waveformKind = WaveformKind::Sine;
  state.offsetCode = 0;
  state.sweepRunning = true;
  // The old values make untouched bytes visible: the first four are overwritten, while the two 7s,
  // for output enabled and waveform code, must survive because they are not this function's to
  // set.
  state.levelImage = {9, 9, 9, 9, 7, 7};
  computeLevelImage(state);
  EXPECT_EQ(state.levelImage, (LevelImage{6, 121, 0, 1, 7, 7}));
  state.sweepRunning = false;
  computeLevelImage(state);
  EXPECT_EQ(state.levelImage[3], 0);
}

}  // namespace

}  // namespace fgx01
