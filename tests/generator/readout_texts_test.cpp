/*
 * Checks the texts the panel shows for frequency, amplitude, RMS, offset and sweep, and the
 * conversion between offset codes and volts. Readout texts carry trailing spaces and entry texts
 * do not, so the expected strings count every space. Values are long double, and ties are rounded
 * to the even digit. The offset conversions are tested in both directions, because a code shown as
 * volts and read back must not drift.
 */
#include "generator/readout_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "generator/frequency_range.h"
#include "generator/generator_state.h"

namespace fgx01 {

namespace {

// 2 * sqrt(2) as the RMS entry stores it: a double in GeneratorState.
constexpr double kAmplitudeOfOneVoltRms = 2.8284271247461903;

// The setting is already in the unit of its range, so only the decimals and the unit text come
// from the range table. The trailing spaces are part of the unit text, and range 1 has fewer of
// them.
TEST(FrequencyReadoutText, RangeDecimalsThenUnitText) {
  struct Case {
    int rangeCode;
    long double setting;
    std::string expected;
  };
  const Case cases[] = {
      {5, 1000, "1000.00 Hz       "},
      {5, 550, "550.00 Hz       "},
      {5, 100, "100.00 Hz       "},
      {7, 12.5L, "12.500 kHz       "},
      {3, 1.5L, "1.5000 Hz       "},
      {3, 10, "10.0000 Hz       "},
      {8, 100, "100.00 kHz       "},
      {8, 1000, "1000.00 kHz       "},
      {6, 2500, "2500.0 Hz       "},
      {4, 12.3456L, "12.346 Hz       "},
      {2, 0.05L, "0.05000 Hz       "},
      {1, 5, "5.000 mHz    "},
      // 2.0625 * 1000 = 2062.5, a tie that goes to the even 2062.
      {7, 2.0625L, "2.062 kHz       "},
  };
  for (const auto& c : cases) {
    const FrequencyRange& range = *frequencyRange(c.rangeCode);
    EXPECT_EQ(frequencyReadoutText(c.setting, range.readoutDecimals, range.unitText), c.expected)
        << "range " << c.rangeCode << ", setting " << static_cast<double>(c.setting);
  }
}

// The fields of a fresh state must give a correct readout before any range has been chosen.
TEST(FrequencyReadoutText, StartValuesOfTheState) {
  const GeneratorState state;
  EXPECT_EQ(frequencyReadoutText(state.frequencySetting, state.readoutDecimals, state.unitText),
            "1000.00 Hz" + std::string(7, ' '));
}

TEST(AmplitudeTexts, TwoDecimalsWithAndWithoutTrailingSpaces) {
  struct Case {
    long double amplitude;
    std::string entry;
  };
  const Case cases[] = {
      {5, "5.00"}, {10, "10.00"}, {0.2L, "0.20"}, {7.25L, "7.25"}, {kAmplitudeOfOneVoltRms, "2.83"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(amplitudeEntryText(c.amplitude), c.entry) << static_cast<double>(c.amplitude);
    EXPECT_EQ(amplitudeReadoutText(c.amplitude), c.entry + "  ")
        << static_cast<double>(c.amplitude);
  }
}

// 5 / (2 x 1.41421) = 1.7678, shown as 1.77.
TEST(RmsTexts, PeakToPeakOverTwoRootTwo) {
  struct Case {
    long double amplitude;
    long double volts;
    std::string text;
  };
  const Case cases[] = {
      {5, 1.7677669529663688110L, "1.77"},      {10, 3.5355339059327376220L, "3.54"},
      {0.2L, 0.070710678118654752440L, "0.07"}, {7.25L, 2.5632620818012347760L, "2.56"},
      {kAmplitudeOfOneVoltRms, 1, "1.00"},
  };
  for (const auto& c : cases) {
    // EXPECT_NEAR works in double, hence the casts. The tolerance also covers the constant for 1 V
    // RMS, which was already rounded to a double.
    EXPECT_NEAR(static_cast<double>(rmsVolts(c.amplitude)), static_cast<double>(c.volts), 1e-15)
        << static_cast<double>(c.amplitude);
    EXPECT_EQ(rmsReadoutText(c.amplitude), c.text) << static_cast<double>(c.amplitude);
  }
}

// Volts are (code - 127) x 2.5 / 127: code 178 is 51 steps up, 1.0039 V. The codes are not
// symmetric, since 255 lies one step beyond +2.5 V and nothing matches it below -2.5 V.
TEST(OffsetTexts, CodeToVoltsReadoutAndEntry) {
  struct Case {
    std::uint8_t code;
    long double volts;
    std::string readout;
    std::string entry;
  };
  const Case cases[] = {
      {127, 0, "0.00  ", "0.00"},
      {178, 1.0039370078740157480L, "1.00  ", "1.00"},
      {189, 1.2204724409448818898L, "1.22  ", "1.22"},
      {254, 2.5L, "2.50  ", "2.50"},
      // Only the readout stops at 2.5 V; the editor shows the code's own value.
      {255, 2.5196850393700787402L, "2.50  ", "2.52"},
      {0, -2.5L, "-2.50  ", "-2.50"},
      {1, -2.4803149606299212598L, "-2.48  ", "-2.48"},
      {63, -1.2598425196850393701L, "-1.26  ", "-1.26"},
      {126, -0.019685039370078740157L, "-0.02  ", "-0.02"},
      {128, 0.019685039370078740157L, "0.02  ", "0.02"},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(offsetVolts(c.code)), static_cast<double>(c.volts), 1e-15)
        << int{c.code};
    // A stream would print a std::uint8_t as a character, so the code is widened to int for the
    // message.
    EXPECT_EQ(offsetReadoutText(c.code), c.readout) << int{c.code};
    EXPECT_EQ(offsetEntryText(c.code), c.entry) << int{c.code};
  }
}

// These are compared exactly, without the tolerance used above, so even an error in the last bit
// at the ends or the centre fails.
TEST(OffsetTexts, EndCodesAreExact) {
  EXPECT_EQ(offsetVolts(0), -2.5L);
  EXPECT_EQ(offsetVolts(127), 0);
  EXPECT_EQ(offsetVolts(254), 2.5L);
}

// Limiting comes first, so 1e30 never reaches the conversion to an integer and 255 is never
// produced. Rounding comes before 127 is added: -63.5 goes to -64 and so to code 63, whereas
// rounding the sum 63.5 to even would give 64.
TEST(OffsetCodeFromVolts, LimitedThenRoundedTiesToEven) {
  struct Case {
    long double volts;
    int code;
  };
  const Case cases[] = {
      {0, 127},
      {-0.0L, 127},
      {3, 254},
      {2.5L, 254},
      {1e30L, 254},
      {-2.5L, 0},
      {-3, 0},
      {-1e30L, 0},
      // 127 * 1.23 / 2.5 = 62.484.
      {1.23L, 189},
      // -63.5 and 63.5 are ties: to -64 and 64.
      {-1.25L, 63},
      {1.25L, 191},
      // 0.508 and 0.49784.
      {0.01L, 128},
      {0.0098L, 127},
      {-0.01L, 126},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int{offsetCodeFromVolts(c.volts)}, c.code) << static_cast<double>(c.volts);
  }
}

TEST(OffsetCodeFromVolts, EveryCodeComesBackFromItsVolts) {
  for (int code = 0; code <= 254; ++code) {
    const auto offsetCode = static_cast<std::uint8_t>(code);
    EXPECT_EQ(int{offsetCodeFromVolts(offsetVolts(offsetCode))}, code);
  }
  // Code 255 is the one that does not come back: its 2.52 V is limited to 2.5 V, which is code
  // 254.
  EXPECT_EQ(int{offsetCodeFromVolts(offsetVolts(255))}, 254);
}

// The fixed width matches a frequency readout such as 1000.00 Hz with its unit text, 7 + 10
// characters, so a shorter label gets more spaces.
TEST(SweepReadoutText, SeventeenCharactersNamingTheBase) {
  struct Case {
    WaveformKind base;
    std::string expected;
  };
  const Case cases[] = {
      {WaveformKind::Sine, "SWEEP Sine" + std::string(7, ' ')},
      {WaveformKind::Square, "SWEEP Sqr" + std::string(8, ' ')},
      {WaveformKind::Triangle, "SWEEP Tri" + std::string(8, ' ')},
      // The base is always one of the three; anything else gets the label of the start value.
      {WaveformKind::None, "SWEEP Sine" + std::string(7, ' ')},
      {WaveformKind::Library, "SWEEP Sine" + std::string(7, ' ')},
  };
  for (const auto& c : cases) {
    const std::string text = sweepReadoutText(c.base);
    EXPECT_EQ(text, c.expected) << static_cast<int>(c.base);
    EXPECT_EQ(text.size(), 17u) << static_cast<int>(c.base);
  }
}

TEST(SweepReadoutText, RemoteLabelNamesNoWaveform) {
  const std::string text = remoteSweepReadoutText();
  EXPECT_EQ(text, "SWEEP" + std::string(12, ' '));
  EXPECT_EQ(text.size(), 17u);
}

TEST(FrequencyEntryText, FourDecimalsInTheGeneralFormat) {
  struct Case {
    long double setting;
    char separator;
    std::string expected;
  };
  const Case cases[] = {
      {1000, '.', "1000"},
      {123.456789L, '.', "123.4568"},
      {123.456789L, ',', "123,4568"},
      {12.5L, ',', "12,5"},
      {0.05L, '.', "0.05"},
      {1.23456L, '.', "1.2346"},
      {550, ',', "550"},
      {1000000, '.', "1000000"},
      {99.99999L, '.', "100"},
      // 0.00003125 * 10000 = 0.3125.
      {0.00003125L, '.', "0"},
      // 2.03125 * 10000 = 20312.5, a tie that goes to the even 20312.
      {2.03125L, '.', "2.0312"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frequencyEntryText(c.setting, c.separator), c.expected)
        << static_cast<double>(c.setting) << " with '" << c.separator << "'";
  }
}

}  // namespace

}  // namespace fgx01
