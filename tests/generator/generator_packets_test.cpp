/*
 * Pins the byte layout of the level and frequency packets, the start values of GeneratorState and
 * the numeric waveform codes. The packet builders are checked on hand-made input, without a device
 * or a calibration step.
 */
#include "generator/generator_packets.h"

#include <gtest/gtest.h>

namespace fgx01 {

namespace {

// The six image bytes land unchanged in packet bytes 3 to 8, so image index 4 is packet byte 7.
TEST(LevelPacket, LeadCommandZeroThenTheLevelImage) {
  const LevelImage image{249, 121, 0, 1, 1, 6};
  EXPECT_EQ(buildLevelPacket(image), (LevelPacket{14, 5, 0, 249, 121, 0, 1, 1, 6}));
}

// Nearly all bytes differ, so a swapped or shifted field shows up: the step starts at byte 3, the
// frequency word at 11, the tick count at 17, and the flags are byte 21.
TEST(FrequencyPacket, FieldsLittleEndianInTheirPlaces) {
  FrequencyProgram program;
  program.sweepStep = 0x0807060504030201u;
  program.frequencyWord = 0xFFFF161514131211u;  // only the low 48 bits travel
  program.tickCount = 0x24232221u;
  program.sweepFlags = 6;
  EXPECT_EQ(buildFrequencyPacket(program),
            (FrequencyPacket{14,   2,    0,    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                             0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x21, 0x22, 0x23, 0x24, 6}));
}

// The range fields must agree with each other: code 5 goes with 100 to 1000, two decimals and this
// unit text.
TEST(GeneratorState, StartValues) {
  const GeneratorState state;
  EXPECT_EQ(state.waveformKind, WaveformKind::None);
  EXPECT_EQ(state.sweepBaseWaveform, WaveformKind::Sine);
  EXPECT_EQ(state.rangeCode, 5);
  EXPECT_EQ(state.rangeMinimum, 100);
  EXPECT_EQ(state.rangeMaximum, 1000);
  EXPECT_EQ(state.unitText, " Hz       ");
  EXPECT_EQ(state.readoutDecimals, 2);
  EXPECT_EQ(state.frequencySetting, 1000);
  EXPECT_EQ(state.amplitudeSetting, 5);
  EXPECT_EQ(state.offsetCode, 127);
  EXPECT_EQ(state.sweepStartFrequency, 0);
  EXPECT_EQ(state.sweepStopFrequency, 0);
  EXPECT_EQ(state.sweepTime, 0);
  EXPECT_FALSE(state.logarithmicSweep);
  EXPECT_FALSE(state.sweepRunning);
  EXPECT_TRUE(state.outputOff);
  EXPECT_FALSE(state.levelChanged);
  EXPECT_TRUE(state.sliderFollow);
  EXPECT_EQ(state.levelImage, (LevelImage{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(state.trims.Offset, 5);
  EXPECT_EQ(state.trims.Gain_1, 5);
  EXPECT_EQ(state.trims.Gain_2, 5);
  EXPECT_FALSE(state.demoMode);
}

// The numbering jumps from 3 to 6, so a code is not simply a position in the list.
TEST(WaveformKind, Codes) {
  EXPECT_EQ(waveformCode(WaveformKind::None), 0u);
  EXPECT_EQ(waveformCode(WaveformKind::Sine), 1u);
  EXPECT_EQ(waveformCode(WaveformKind::Square), 2u);
  EXPECT_EQ(waveformCode(WaveformKind::Triangle), 3u);
  EXPECT_EQ(waveformCode(WaveformKind::Sweep), 6u);
  EXPECT_EQ(waveformCode(WaveformKind::Library), 7u);
}

}  // namespace

}  // namespace fgx01
