/*
 * Runs Fgx200Poller against a real shared block and checks what one timer tick makes of the slots.
 * A request is written into the block, Timer5Timer() is called directly, and the calls recorded by
 * a fake front panel are compared. The poller remembers earlier ticks, so the polls within a test
 * build on each other. The tests with output limits use a panel that passes the values on to the
 * generator's state and commands, and they also check the result slot, the packets sent and the
 * count of cuts.
 */
#include "windows/fgx200_poller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "generator/generator_commands.h"
#include "generator/readout_texts.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "support/fake_front_panel_actions.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

using Calls = std::vector<std::string>;

// What another program writes into the block's slots: frequencies in millihertz, levels in
// millivolts, the sweep time in milliseconds.
struct Request {
  // 0 sets the values directly, 1 to 3 press a waveform button, 4 starts a sweep and 5 selects a
  // library waveform.
  std::int32_t function = 0;
  std::int32_t frequency = 0;
  std::int32_t amplitude = 0;
  std::int32_t offset = 0;
  // Stands before the sweep fields, so a sweep written in braces has to give a 0 here to reach
  // them.
  std::int32_t control = 0;
  // A sweep's start has no field of its own; it travels in frequency.
  std::int32_t sweepStop = 0;
  std::int32_t sweepTime = 0;
};

// Each test gets a new fixture, and with it a poller that has seen no request and a state that no
// command has touched.
class PollerTest : public ::testing::Test {
 protected:
  // This is not done in a constructor because ASSERT_TRUE returns from the function it is in;
  // failing here also keeps the test body from running.
  void SetUp() override {
    auto opened =
        SharedBlock::open(folder.file("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate);
    ASSERT_TRUE(opened) << opened.reason();
    block = std::move(*opened);
    // The poller is built on the block, so the block must be in place first. The loader looks at
    // libraryLoads when it is called, so a test can change the answer between two polls.
    poller = std::make_unique<Fgx200Poller>(*block, panel, commands, [this](const QString& name) {
      loadedNames.push_back(name.toStdString());
      return libraryLoads;
    });
  }

  // Writes the request and runs one poll; returns the actions it asked for.
  Calls poll(const Request& request) {
    // Each of these slots is written on each call, so a field left at 0 clears what an earlier
    // request put there. The name slots are not touched and keep what writeLibraryName() wrote.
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
    // The length alone marks the end of the name: no terminator is written, and characters of a
    // longer earlier name stay in the slots behind it.
    block->set(remote_slots::kNameLength, static_cast<std::int32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The cast keeps bytes above 127 positive in the slot, so 0xE4 is stored as 228 and not as
      // -28 where char is signed.
      block->set(remote_slots::kNameStart + i, static_cast<unsigned char>(name[i]));
    }
  }

  // Members are destroyed from the last to the first, so the poller goes before the commands, the
  // panel and the block it was built on, and the block goes before its folder.
  ScratchFolder folder{"fgx01-remote-test"};
  std::unique_ptr<SharedBlock> block;
  FakeFrontPanelActions panel;
  RecordingHidBus bus;
  HidLink link{bus};
  GeneratorState state;
  GeneratorCommands commands{state, link};
  std::unique_ptr<Fgx200Poller> poller;
  bool libraryLoads = true;
  std::vector<std::string> loadedNames;
};

// 7 Hz, 4 Vpp, +0.5 V.
constexpr Request kDirect{0, 7000, 4000, 500};
// 7 kHz sine: the "100k" range (thresholds at 5 x 10^n Hz), where 7 kHz is 7 of its kilohertz.
constexpr Request kSine7k{1, 7000000, 4000, 500};
// Differs from kSine7k in the function alone, so a poll after that one tests the change of
// waveform and nothing else.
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
  // A sweep holds no waveform button down, so leaving sweep mode takes the place of the release.
  EXPECT_EQ(poll(kSine1k), (Calls{"leaveSweepMode", "pressRange 6", "setValues 1000 0.5 4",
                                  "setWaveformButton 1 down"}));
}

TEST_F(PollerTest, OutputOffSwitchesOffOnceAndTheSameFunctionComesBackAfterIt) {
  poll(kSine7k);
  Request off = kSine7k;
  off.control = remote_slots::kOutputOffControlWord;
  EXPECT_EQ(poll(off), Calls{"switchOutputOff"});
  EXPECT_EQ(poll(off), Calls{});
  // Switching off made the poller forget the function. The slots are those of the first poll, yet
  // they count as a new command, and no button is released first.
  EXPECT_EQ(poll(kSine7k),
            (Calls{"pressRange 7", "setValues 7 0.5 4", "setWaveformButton 1 down"}));
}

TEST_F(PollerTest, HoldDefersAChangeByOnePoll) {
  poll(kSine7k);
  Request held = kSquare7k;
  held.control = remote_slots::kHoldControlWord;
  // The hold word is new in this poll, so the change waits; the same slots in the next poll carry
  // it out.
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
  // Without a changed value the second request would equal the first, and the loader would not be
  // asked again.
  other.frequency = 2000000;
  EXPECT_EQ(poll(other), (Calls{"pressRange 6", "setValues 2000 0.5 4", "applyNow"}));
}

// A front panel whose values reach the generator as the main window's do: the values go into the
// state, and the apply step and a waveform button pressed down make the level packet.
class LevelPanel : public FakeFrontPanelActions {
 public:
  LevelPanel(GeneratorState& state, GeneratorCommands& commands)
      : state_(state), commands_(commands) {}

  void setValues(double frequency, double offset, double amplitude) override {
    FakeFrontPanelActions::setValues(frequency, offset, amplitude);
    // The values must be in the state before asetus() runs. The poller's order ensures that:
    // setValues comes ahead of both applyNow and the button going down.
    state_.amplitudeSetting = amplitude;
    state_.offsetCode = offsetCodeFromVolts(offset);
  }
  void applyNow() override {
    FakeFrontPanelActions::applyNow();
    commands_.asetus();
  }
  void setWaveformButton(WaveformKind waveform, bool down) override {
    FakeFrontPanelActions::setWaveformButton(waveform, down);
    // A release comes before the new values are set, so a packet made then would still carry the
    // old ones.
    if (down) commands_.asetus();
  }

 private:
  GeneratorState& state_;
  GeneratorCommands& commands_;
};

// A generator with output limits behind a level panel, polled from its own block.
class LimitedPoller {
 public:
  explicit LimitedPoller(const OutputLimits& limits) {
    // The bus has to list an interface before the link is opened, and the tests that look at
    // bus.writes need the link open.
    bus.interfaces.push_back({"/dev/hidraw3", 0xfedc, 0x0e01});
    EXPECT_EQ(link.OpenDeviceW(), 0);
    commands.setLimits(limits);
    auto opened =
        SharedBlock::open(folder.file("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate);
    EXPECT_TRUE(opened) << opened.reason();
    if (opened) block = std::move(*opened);
    // No loader is given, since the requests polled here use functions 0 to 3 only.
    poller = std::make_unique<Fgx200Poller>(*block, panel, commands, nullptr);
  }

  // Writes the request with the result slot set to a value the poller never writes, runs one
  // poll, and gives back the result slot.
  std::int32_t poll(const Request& request) {
    // The results are 0, 1 and 2, so a -1 that is still there afterwards shows that the poll set
    // no level.
    block->set(remote_slots::kLimitResult, -1);
    // Cleared so that the check below proves that this very poll wrote the mark, not an earlier
    // one.
    block->set(remote_slots::kPollMark, 0);
    block->set(remote_slots::kControl, request.control);
    block->set(remote_slots::kFrequency, request.frequency);
    block->set(remote_slots::kAmplitude, request.amplitude);
    block->set(remote_slots::kOffset, request.offset);
    block->set(remote_slots::kFunction, request.function);
    poller->Timer5Timer();
    EXPECT_EQ(block->get(remote_slots::kPollMark), remote_slots::kPollMarkValue);
    return block->get(remote_slots::kLimitResult);
  }

  ScratchFolder folder{"fgx01-remote-limits-test"};
  std::unique_ptr<SharedBlock> block;
  RecordingHidBus bus;
  HidLink link{bus};
  GeneratorState state;
  GeneratorCommands commands{state, link};
  // Declared after the state and the commands because it keeps references to both.
  LevelPanel panel{state, commands};
  std::unique_ptr<Fgx200Poller> poller;
};

// Offset codes step by 2.5 V / 127 = 19.685 mV from code 127 at 0 V.
TEST(LimitedPoller, TheResultSlotSaysWhatTheLimitsMadeOfTheCommand) {
  struct Case {
    const char* situation;
    OutputLimits limits;
    Request request;
    std::int32_t result;
    double amplitude;  // what the generator holds afterwards
    int offsetCode;
  };
  const OutputLimits none{};
  // The output reaches half the amplitude to either side of the offset. 4 Vpp at 0 V reaches 2 V,
  // so it is cut to 2 Vpp; 1 Vpp at 0.2 V runs from -0.3 V to 0.7 V and passes.
  const OutputLimits oneVolt{true, 1, -1, false};
  const OutputLimits strictOneVolt{true, 1, -1, true};
  // Strict without limits switched on still refuses what remote control would otherwise pull into
  // range: amplitudes outside 0.2 to 8 Vpp and offsets beyond 2.5 V either way.
  const OutputLimits strictOff{false, 7.5, -7.5, true};
  // The state before any command: 5 Vpp at 0 V.
  const Case cases[] = {
      // 0.5 V is 25.4 code steps: code 152.
      {"no limits: as given", none, {0, 7000, 4000, 500}, 0, 4, 152},
      {"a limit cuts the amplitude", oneVolt, {0, 7000, 4000, 0}, 1, 2, 127},
      // 1.5 V lies beyond +1 V: the offset goes inside by 0.1 V, to 0.886 V (45 steps, code 172),
      // and the amplitude to what is left, 2 x 0.114 V, in 10 mV steps.
      {"a waveform command cut on both", oneVolt, {1, 1000000, 1000, 1500}, 1, 0.22, 172},
      {"inside the limits", oneVolt, {0, 7000, 1000, 200}, 0, 1, 137},
      {"strict: beyond a limit is refused", strictOneVolt, {0, 7000, 4000, 0}, 2, 5, 127},
      {"strict: a waveform command too", strictOneVolt, {2, 1000000, 1000, 800}, 2, 5, 127},
      {"strict: inside the limits", strictOneVolt, {0, 7000, 2000, 0}, 0, 2, 127},
      {"strict: beyond what remote control sets", strictOff, {0, 7000, 9000, 0}, 2, 5, 127},
      {"strict: an offset beyond it", strictOff, {1, 1000000, 1000, -2600}, 2, 5, 127},
      {"strict: below the least amplitude", strictOff, {0, 7000, 100, 0}, 2, 5, 127},
      {"not strict: kept inside as before", none, {0, 7000, 9000, 0}, 0, 8, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // A new generator for each case, so a refused command must leave the starting 5 Vpp and code
    // 127, and the count of cuts begins at 0.
    LimitedPoller generator(c.limits);
    ASSERT_NE(generator.block, nullptr);

    EXPECT_EQ(generator.poll(c.request), c.result);
    // The amplitude is computed in floating point, so it is compared with a tolerance; the offset
    // code is a whole number and must match exactly.
    EXPECT_NEAR(generator.state.amplitudeSetting, c.amplitude, 1e-9);
    EXPECT_EQ(generator.state.offsetCode, c.offsetCode);
    const Calls calls = generator.panel.take();
    if (c.result == remote_slots::kLimitRefused) {
      EXPECT_EQ(calls, Calls{}) << "nothing on the panel changes";
      EXPECT_TRUE(generator.bus.writes.empty()) << "nothing is sent";
    } else {
      EXPECT_FALSE(calls.empty());
      EXPECT_FALSE(generator.bus.writes.empty());
    }
    EXPECT_EQ(generator.commands.limitCuts(), c.result == remote_slots::kLimitCut ? 1u : 0u);
  }
}

TEST(LimitedPoller, APollThatSetsNoLevelLeavesTheResultSlot) {
  LimitedPoller generator(OutputLimits{});
  ASSERT_NE(generator.block, nullptr);
  generator.poll({0, 7000, 4000, 0});
  // The first poll left 0 here. With 1 in its place, a poll that wrote its result again would be
  // noticed.
  generator.block->set(remote_slots::kLimitResult, 1);
  // Called directly because poll() would overwrite the result slot with -1 first.
  generator.poller->Timer5Timer();
  EXPECT_EQ(generator.block->get(remote_slots::kLimitResult), 1) << "the same slots: nothing new";
  EXPECT_EQ(generator.poll({1, 1000000, 4000, 0, remote_slots::kOutputOffControlWord}), -1);
  // The calls of the first poll are still in the record, so only the last one is looked at.
  EXPECT_EQ(generator.panel.take().back(), "switchOutputOff");
}

TEST(LimitedPoller, ARefusedCommandStaysRefusedAndTheNextReleasesWhatThePanelHolds) {
  LimitedPoller generator({true, 1, -1, true});
  ASSERT_NE(generator.block, nullptr);
  // 1 Vpp at 0 V reaches 0.5 V, inside the limits, so the sine's button really goes down.
  EXPECT_EQ(generator.poll({1, 1000000, 1000, 0}), remote_slots::kLimitAsGiven);
  generator.panel.take();
  const Request square{2, 1000000, 4000, 0};
  EXPECT_EQ(generator.poll(square), remote_slots::kLimitRefused);
  EXPECT_EQ(generator.panel.take(), Calls{});
  // A refused command is remembered as seen, so it is neither tried nor reported again while the
  // slots stay the same.
  EXPECT_EQ(generator.poll(square), -1) << "the same slots again are no new command";
  EXPECT_EQ(generator.poll({3, 1000000, 1000, 0}), remote_slots::kLimitAsGiven);
  // The refused square must not replace the sine as the button to release: releasing button 2 here
  // would leave button 1 down on the panel.
  EXPECT_EQ(generator.panel.take(), (Calls{"setWaveformButton 1 up", "pressRange 6",
                                           "setValues 1000 0 1", "setWaveformButton 3 down"}))
      << "the sine's button is the one down, not the refused square's";
}

}  // namespace

}  // namespace fgx01
