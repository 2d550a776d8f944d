/*
 * Checks the one-line notice limitNotice makes from a LimitedLevel: the kind of cut picks the
 * wording, and the limit's own text ends the line. The levels are written by hand, so no limit
 * calculation is involved.
 */
#include "generator/limit_notice.h"

#include <gtest/gtest.h>

namespace fgx01 {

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
       "Output limit: offset moved to 0.79 V by the high limit +3.30 V"},
      {{{5, 87}, LimitCut::Offset, "low limit -3.30 V"},
       "Output limit: offset moved to -0.79 V by the low limit -3.30 V"},
      {{{0.57, 167}, LimitCut::Both, "high limit +1.08 V"},
       "Output limit: amplitude cut to 0.57 Vpp and offset moved to 0.79 V by the high limit "
       "+1.08 V"},
      {{{5, 127}, LimitCut::None, ""}, ""},
  };
  // The expected text is also the failure message, since the rows have no names.
  for (const auto& c : cases) {
    EXPECT_EQ(limitNotice(c.limited), c.expected) << c.expected;
  }
}

}  // namespace fgx01
