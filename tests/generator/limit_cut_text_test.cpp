/*
 * Checks the wording that tells a user what an output limit changed. Most rows build a
 * LimitedLevel by hand, so they test the text alone; one test feeds in the result of limitLevel to
 * tie the named limit to the calculation. limitCutText describes the change, limitRefusalText
 * names only the limit, and limitNotice puts a heading before the description.
 */
#include "generator/limit_cut_text.h"

#include <gtest/gtest.h>

#include <string>

namespace fgx01 {

// Offset code 127 is 0 V and each code 2.5 V / 127 = 19.685 mV: code 152 is +0.492 V, 102 is
// -0.492 V.
TEST(LimitCutText, SaysWhatWasCutAndByWhichLimit) {
  struct Case {
    LimitedLevel limited;
    std::string cut;
    std::string refusal;
  };
  // The limit's text is copied as given, while the level is formatted: 0.456 becomes 0.46 Vpp.
  // When both values changed, the amplitude comes first. Without a cut both texts are empty, so a
  // caller can test for that.
  const Case cases[] = {
      {{{2, 127}, LimitCut::Amplitude, "low limit -1.00 V"},
       "amplitude cut to 2.00 Vpp by the low limit -1.00 V",
       "beyond the low limit -1.00 V"},
      {{{0.456, 127}, LimitCut::Amplitude, "high limit +0.23 V"},
       "amplitude cut to 0.46 Vpp by the high limit +0.23 V",
       "beyond the high limit +0.23 V"},
      {{{1, 152}, LimitCut::Offset, "high limit +1.00 V"},
       "offset moved to +0.49 V by the high limit +1.00 V",
       "beyond the high limit +1.00 V"},
      {{{1, 102}, LimitCut::Offset, "low limit -1.00 V"},
       "offset moved to -0.49 V by the low limit -1.00 V",
       "beyond the low limit -1.00 V"},
      {{{0.2, 102}, LimitCut::Both, "high limit -0.39 V"},
       "amplitude cut to 0.20 Vpp and offset moved to -0.49 V by the high limit -0.39 V",
       "beyond the high limit -0.39 V"},
      {{{5, 127}, LimitCut::None, ""}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limitCutText(c.limited), c.cut);
    EXPECT_EQ(limitRefusalText(c.limited), c.refusal);
  }
}

TEST(LimitCutText, NamesTheLimitThatActed) {
  // 5 Vpp around 0 V reaches 2.5 V both ways, and both limits leave only 1 V, so the amplitude
  // becomes 2 x 1 = 2 Vpp. On this tie the high limit is named.
  const OutputLimits limits{true, 1, -1, false};
  EXPECT_EQ(limitCutText(limitLevel({5, 127}, {5, 127}, limits)),
            "amplitude cut to 2.00 Vpp by the high limit +1.00 V");
  // With the high limit out of reach at 7.5 V, the same cut comes from the low limit alone.
  EXPECT_EQ(limitCutText(limitLevel({5, 127}, {5, 127}, {true, 7.5, -1, false})),
            "amplitude cut to 2.00 Vpp by the low limit -1.00 V");
}

// Offset code 127 is 0 V and each code 2.5 V / 127 = 19.685 mV: code 167 is 40 steps, 0.787 V;
// code 87 is -0.787 V.
TEST(LimitNotice, SaysWhatWasCutAndByWhichLimit) {
  const struct {
    LimitedLevel limited;
    const char* expected;
  } cases[] = {
      {{{2, 127}, LimitCut::Amplitude, "low limit -1.00 V"},
       "Output limit: amplitude cut to 2.00 Vpp by the low limit -1.00 V"},
      {{{5, 167}, LimitCut::Offset, "high limit +3.30 V"},
       "Output limit: offset moved to +0.79 V by the high limit +3.30 V"},
      {{{5, 87}, LimitCut::Offset, "low limit -3.30 V"},
       "Output limit: offset moved to -0.79 V by the low limit -3.30 V"},
      {{{0.57, 167}, LimitCut::Both, "high limit +1.08 V"},
       "Output limit: amplitude cut to 0.57 Vpp and offset moved to +0.79 V by the high limit "
       "+1.08 V"},
      {{{5, 127}, LimitCut::None, ""}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limitNotice(c.limited), c.expected) << c.expected;
  }
}

}  // namespace fgx01
