#include "generator/generator_limits.h"

#include <gtest/gtest.h>

#include "generator/frequency_range.h"

namespace fgx01 {

namespace {

TEST(GeneratorLimits, FrequencyLimitsAreTheTopsOfTheirRanges) {
  const FrequencyRange& oneMegahertz = *frequencyRange(8);
  EXPECT_EQ(frequencyInHertz(oneMegahertz.code, oneMegahertz.maximum), kFrequencyMaximumHz);
  const FrequencyRange& hundredKilohertz = *frequencyRange(7);
  EXPECT_EQ(frequencyInHertz(hundredKilohertz.code, hundredKilohertz.maximum), kSquareMaximumHz);
}

// The front panel's slider works in double and its typed entries in long double: the long double
// minimum must round to the double 0.2 the slider compares with.
TEST(GeneratorLimits, PanelMinimumIsTheSameInDouble) {
  EXPECT_EQ(static_cast<double>(kPanelAmplitudeMinimum), 0.2);
  EXPECT_EQ(kPanelAmplitudeMinimum, 0.2L);
}

}  // namespace

}  // namespace fgx01
