#include "windows/fgx200_poller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "support/fake_front_panel_actions.h"

namespace fgx01 {

namespace {

using Calls = std::vector<std::string>;

// What another program writes into the block's slots: frequencies in millihertz, levels in
// millivolts, the sweep time in milliseconds.
struct Request {
  std::int32_t function = 0;
  std::int32_t frequency = 0;
  std::int32_t amplitude = 0;
  std::int32_t offset = 0;
  std::int32_t control = 0;
  std::int32_t sweepStop = 0;
  std::int32_t sweepTime = 0;
};

class PollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened =
        SharedBlock::open(folder.file("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate);
    ASSERT_TRUE(opened) << opened.reason();
    block = std::move(*opened);
    poller = std::make_unique<Fgx200Poller>(*block, panel, [this](const QString& name) {
      loadedNames.push_back(name.toStdString());
      return libraryLoads;
    });
  }

  // Writes the request and runs one poll; returns the actions it asked for.
  Calls poll(const Request& request) {
    block->set(remote_slots::kFunction, request.function);
    block->set(remote_slots::kFrequency, request.frequency);
    block->set(remote_slots::kAmplitude, request.amplitude);
    block->set(remote_slots::kOffset, request.offset);
    block->set(remote_slots::kControl, request.control);
    block->set(remote_slots::kSweepStop, request.sweepStop);
    block->set(remote_slots::kSweepTime, request.sweepTime);
    poller->Timer5Timer();
    return panel.take();
  }

  void writeLibraryName(const std::string& name) {
    block->set(remote_slots::kNameLength, static_cast<std::int32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
      block->set(remote_slots::kNameStart + i, static_cast<unsigned char>(name[i]));
    }
  }

  ScratchFolder folder{"fgx01-remote-test"};
  std::unique_ptr<SharedBlock> block;
  FakeFrontPanelActions panel;
  std::unique_ptr<Fgx200Poller> poller;
  bool libraryLoads = true;
  std::vector<std::string> loadedNames;
};

// 7 Hz, 4 Vpp, +0.5 V.
constexpr Request kDirect{0, 7000, 4000, 500};
// 7 kHz sine: the "100k" range (thresholds at 5 x 10^n Hz), where 7 kHz is 7 of its kilohertz.
constexpr Request kSine7k{1, 7000000, 4000, 500};
constexpr Request kSquare7k{2, 7000000, 4000, 500};
// A sweep from 1 kHz to 10 kHz in 10 s.
constexpr Request kSweep{4, 1000000, 4000, 500, 0, 10000000, 10000};
// 1 kHz sine: the "10k" range.
constexpr Request kSine1k{1, 1000000, 4000, 500};

TEST_F(PollerTest, DirectModeSetsTheValuesAndAppliesOnlyWhenTheyChange) {
  EXPECT_EQ(poll(kDirect), (Calls{"setValues 7 0.5 4", "applyNow"}));
  EXPECT_EQ(poll(kDirect), Calls{});
  EXPECT_EQ(block->get(remote_slots::kPollMark), remote_slots::kPollMarkValue);
}

TEST_F(PollerTest, AWaveformCommandPressesItsRangeThenItsButton) {
  EXPECT_EQ(poll(kSine7k),
            (Calls{"pressRange 7", "setValues 7 0.5 4", "setWaveformButton 1 down"}));
  EXPECT_EQ(poll(kSine7k), Calls{});
}

TEST_F(PollerTest, TheNextFunctionReleasesThePreviousOneFirst) {
  poll(kSine7k);
  EXPECT_EQ(poll(kSquare7k), (Calls{"setWaveformButton 1 up", "pressRange 7", "setValues 7 0.5 4",
                                    "setWaveformButton 2 down"}));
  EXPECT_EQ(poll(kSweep),
            (Calls{"setWaveformButton 2 up", "showRemoteSweep SWEEP            ",
                   "setSweepFields 1000 10000 10", "setValues 1000 0.5 4", "startSweep"}));
  EXPECT_EQ(poll(kSine1k), (Calls{"leaveSweepMode", "pressRange 6", "setValues 1000 0.5 4",
                                  "setWaveformButton 1 down"}));
}

TEST_F(PollerTest, OutputOffSwitchesOffOnceAndTheSameFunctionComesBackAfterIt) {
  poll(kSine7k);
  Request off = kSine7k;
  off.control = remote_slots::kOutputOffControlWord;
  EXPECT_EQ(poll(off), Calls{"switchOutputOff"});
  EXPECT_EQ(poll(off), Calls{});
  EXPECT_EQ(poll(kSine7k),
            (Calls{"pressRange 7", "setValues 7 0.5 4", "setWaveformButton 1 down"}));
}

TEST_F(PollerTest, HoldDefersAChangeByOnePoll) {
  poll(kSine7k);
  Request held = kSquare7k;
  held.control = remote_slots::kHoldControlWord;
  EXPECT_EQ(poll(held), Calls{});
  EXPECT_EQ(poll(held), (Calls{"setWaveformButton 1 up", "pressRange 7", "setValues 7 0.5 4",
                               "setWaveformButton 2 down"}));
}

TEST_F(PollerTest, ALibraryWaveformIsSelectedOnlyWhenItsFileLoads) {
  writeLibraryName("ramp.lib");
  const Request library{5, 1000000, 4000, 500};
  EXPECT_EQ(poll(library),
            (Calls{"pressRange 6", "setValues 1000 0.5 4", "selectLibraryWaveform", "applyNow"}));
  EXPECT_EQ(loadedNames, std::vector<std::string>{"ramp.lib"});

  libraryLoads = false;
  Request other = library;
  other.frequency = 2000000;
  EXPECT_EQ(poll(other), (Calls{"pressRange 6", "setValues 2000 0.5 4", "applyNow"}));
}

}  // namespace

}  // namespace fgx01
