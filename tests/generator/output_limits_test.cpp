#include "generator/output_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "generator/generator_commands.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

// Offset codes step by 2.5 V / 127 = 19.685 mV; code 127 is 0 V. The expected values below are
// worked out by hand from that step and the rule: an offset-only change moves the offset, any
// other change keeps the offset (inside the limits by 0.1 V) and cuts the amplitude to 10 mV.

TEST(OutputLimits, TheNearestSettingInsideTheLimits) {
  struct Case {
    const char* name;
    OutputLimits limits;
    LevelSetting previous;
    LevelSetting wanted;
    LevelSetting expected;
    LimitCut cut;
    std::string limit;
  };
  const OutputLimits on{true, 3.3, -1.0, false};
  const Case cases[] = {
      {"off: anything goes",
       {false, 1, -1, false},
       {5, 127},
       {10, 254},
       {10, 254},
       LimitCut::None,
       ""},
      {"inside: unchanged", on, {5, 127}, {2, 127}, {2, 127}, LimitCut::None, ""},
      {"on the limits: unchanged",
       {true, 2.5, -2.5, false},
       {1, 127},
       {5, 127},
       {5, 127},
       LimitCut::None,
       ""},
      {"amplitude beyond the low limit",
       on,
       {5, 127},
       {5, 127},
       {2, 127},
       LimitCut::Amplitude,
       "low limit -1.00 V"},
      {"amplitude raised beyond both",
       {true, 2, -2, false},
       {2, 127},
       {8, 127},
       {4, 127},
       LimitCut::Amplitude,
       "high limit +2.00 V"},
      // +1.496 V with 2.5 V above it: the offset goes to 0.787 V (code 167), the last below 0.8 V.
      {"offset raised beyond the high limit",
       {true, 3.3, -7.5, false},
       {5, 127},
       {5, 203},
       {5, 167},
       LimitCut::Offset,
       "high limit +3.30 V"},
      // A preset beyond the limits: offset to 0.886 V (code 172), amplitude to 2 x 0.114 V.
      {"offset and amplitude from a preset",
       {true, 1, -1, false},
       {5, 127},
       {1, 254},
       {0.22, 172},
       LimitCut::Both,
       "high limit +1.00 V"},
      // Only the offset changed, but the amplitude alone is wider than the limits.
      {"offset change that cannot fit its amplitude",
       {true, 0.5, 0, false},
       {1, 127},
       {1, 130},
       {0.23, 133},
       LimitCut::Both,
       "high limit +0.50 V"},
      {"offset lowered beyond the low limit",
       on,
       {1, 127},
       {1, 50},
       {1, 102},
       LimitCut::Offset,
       "low limit -1.00 V"},
  };
  for (const auto& c : cases) {
    const LimitedLevel limited = limitLevel(c.wanted, c.previous, c.limits);
    EXPECT_NEAR(limited.level.amplitude, c.expected.amplitude, 1e-9) << c.name;
    EXPECT_EQ(limited.level.offsetCode, c.expected.offsetCode) << c.name;
    EXPECT_EQ(limited.cut, c.cut) << c.name;
    EXPECT_EQ(limited.limit, c.limit) << c.name;
    EXPECT_TRUE(withinLimits(limited.level, c.limits)) << c.name;
  }
}

TEST(OutputLimits, LimitsAUserMaySet) {
  struct Case {
    double low;
    double high;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {-7.5, 7.5, ""},
      {0, 3.3, ""},
      {1, 1.2, ""},
      {1, 1.1, "the high limit must be at least 0.2 V above the low limit"},
      {2, 1, "the high limit must be at least 0.2 V above the low limit"},
      {-8, 0, "the limits lie between -7.50 V and +7.50 V"},
      {0, 7.6, "the limits lie between -7.50 V and +7.50 V"},
      {std::nan(""), 1, "a limit is not a number"},
      {2.4, 7.5, ""},
      {2.41, 7.5, "the low limit must be at most +2.40 V: the offset goes no higher than +2.50 V"},
      {-7.5, -2.4, ""},
      {-7.5, -2.41,
       "the high limit must be at least -2.40 V: the offset goes no lower than -2.50 V"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkLimits(c.low, c.high).reason(), c.reason) << c.low << " " << c.high;
  }
}

TEST(OutputLimits, EveryLevelPacketIsLimitedWhereItIsMade) {
  RecordingHidBus bus;
  bus.interfaces.push_back({"/dev/hidraw3", 0xfedc, 0x0e01});
  HidLink link{bus};
  ASSERT_EQ(link.OpenDeviceW(), 0);
  GeneratorState state;
  GeneratorCommands commands{state, link};
  std::vector<LimitedLevel> told;
  commands.setLimitListener([&told](const LimitedLevel& limited) { told.push_back(limited); });
  commands.setLimits({true, 2, -2, false});
  state.amplitudeSetting = 8;
  commands.asetus();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].cut, LimitCut::Amplitude);
  EXPECT_EQ(commands.limitCuts(), 1u);
  EXPECT_DOUBLE_EQ(state.amplitudeSetting, 4) << "the state shows what the generator holds";

  // The packet is the one a 4 Vpp setting gives without limits.
  GeneratorState plain;
  plain.amplitudeSetting = 4;
  RecordingHidBus otherBus;
  otherBus.interfaces.push_back({"/dev/hidraw3", 0xfedc, 0x0e01});
  HidLink otherLink{otherBus};
  ASSERT_EQ(otherLink.OpenDeviceW(), 0);
  GeneratorCommands unlimited{plain, otherLink};
  unlimited.asetus();
  ASSERT_EQ(bus.writes.size(), 1u);
  EXPECT_EQ(bus.writes[0].bytes, otherBus.writes.at(0).bytes);

  // Inside the limits nothing is told.
  state.amplitudeSetting = 3;
  EXPECT_EQ(commands.previewLimits({3, state.offsetCode}).cut, LimitCut::None);
  EXPECT_EQ(commands.previewLimits({6, state.offsetCode}).cut, LimitCut::Amplitude);
  commands.asetus();
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(commands.limitCuts(), 1u);
}

}  // namespace fgx01
