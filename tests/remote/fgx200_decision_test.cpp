/*
 * Feeds sequences of slot snapshots to Fgx200Decision and checks the front panel calls that come
 * out. Each snapshot goes through decide(), performRemoteSteps() plays the resulting steps on a
 * fake panel and asks a loader for library files, and the recorded calls are compared as text. A
 * decision remembers earlier polls, so the order of the snapshots in a case is part of what is
 * tested. The last test leaves the decision out and checks how readFgx200Slots() turns a shared
 * block into such a snapshot.
 */
#include "remote/fgx200_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "support/fake_front_panel_actions.h"

namespace fgx01 {

namespace {

using Calls = std::vector<std::string>;

// One poll: the slots it reads and the panel actions it must ask for.
struct Poll {
  Fgx200Snapshot slots;
  // In the order the panel must receive them; an empty list means the poll must leave the panel
  // alone.
  Calls expected;
};

// A sequence of polls that one decision sees in order, starting from a decision that has seen
// nothing.
struct DecisionCase {
  // Becomes part of the generated test's name, so it must be unique and made of letters and
  // digits.
  const char* name;
  std::vector<Poll> polls;
};

// Slots as another program writes them: frequencies in millihertz, levels in millivolts, the
// sweep time in milliseconds.
Fgx200Snapshot slots(std::int32_t function, std::int32_t frequency, std::int32_t amplitude,
                     std::int32_t offset, std::int32_t control = 0) {
  // The control word is the last parameter, so that calls can leave it out, but the first field of
  // the snapshot.
  return {control, function, frequency, amplitude, offset, 0, 0, ""};
}

Fgx200Snapshot sweep(std::int32_t start, std::int32_t stop, std::int32_t milliseconds) {
  // Function 4 is a sweep. Its start travels in the frequency field, which is compared between
  // polls; the stop and the time are not, so two sweeps that differ only there count as one
  // command.
  return {0, 4, start, 4000, 500, stop, milliseconds, ""};
}

// Two of these differ in the name alone, which does not count as a change between polls.
Fgx200Snapshot library(const std::string& name) {
  return {0, 5, 1000000, 4000, 500, 0, 0, name};
}

constexpr std::int32_t kHold = remote_slots::kHoldControlWord;
constexpr std::int32_t kOff = remote_slots::kOutputOffControlWord;

const Calls kNothing{};
// 1 kHz: the "10k" range (code 6), 4 Vpp, +0.5 V.
const Calls kSine1k{"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 1 down"};
// Neither this nor kSine1k holds the release of an earlier button; a case adds that call in front
// when a waveform button is still down.
const Calls kSquare1k{"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 2 down"};

class Fgx200DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Fgx200DecisionTable, AsksForTheActionsOfEachPoll) {
  // One decision serves all polls of the case, since what it remembers from one poll decides what
  // the next one asks for.
  Fgx200Decision decision;
  FakeFrontPanelActions panel;
  std::vector<std::string> loaded;
  // Only ramp.lib loads, so a case can have a library waveform selected or, with another name,
  // have the selection left out.
  const auto loadLibrary = [&](const std::string& name) {
    loaded.push_back(name);
    return name == "ramp.lib";
  };
  const std::vector<Poll>& polls = GetParam().polls;
  for (std::size_t i = 0; i < polls.size(); ++i) {
    performRemoteSteps(decision.decide(polls[i].slots), panel, loadLibrary);
    // take() also empties the record, so each poll is compared with its own calls only.
    EXPECT_EQ(panel.take(), polls[i].expected) << "poll " << i + 1;
  }
}

// The frequency given to setValues carries no unit: in direct mode 7000 mHz and 7000000 mHz both
// give 7, once for 7 Hz and once for 7 kHz. Levels are divided by 1000 and then kept in range: an
// amplitude of 9000 becomes 8 and 100 becomes 0.2, an offset of 4000 becomes 2.5 and -4000 becomes
// -2.5. The hold word defers a change only if the function mode poll before it did not carry that
// word too.
INSTANTIATE_TEST_SUITE_P(
    Polls, Fgx200DecisionTable,
    ::testing::Values(
        DecisionCase{"DirectModeAppliesAChangeOnce",
                     {{slots(0, 7000, 4000, 500), {"setValues 7 0.5 4", "applyNow"}},
                      {slots(0, 7000, 4000, 500), kNothing},
                      {slots(0, 7000, 4000, 600), {"setValues 7 0.6 4", "applyNow"}}}},
        DecisionCase{"DirectModeStartsFromZeroes",
                     {{slots(0, 0, 0, 0), kNothing},
                      // 0 Hz becomes 0 kHz, then the lowest frequency.
                      {slots(0, 0, 1000, 0), {"setValues 0.005 0 1", "applyNow"}}}},
        DecisionCase{"DirectModeLimits",
                     {{slots(0, 7000000, 9000, 4000), {"setValues 7 2.5 8", "applyNow"}},
                      {slots(0, 2000000000, 100, -4000), {"setValues 1000 -2.5 0.2", "applyNow"}},
                      {slots(0, 10, 5000, 0), {"setValues 10 0 5", "applyNow"}}}},
        DecisionCase{"FunctionModeForgetsTheDirectValues",
                     {{slots(0, 7000, 4000, 500), {"setValues 7 0.5 4", "applyNow"}},
                      {slots(1, 1000000, 4000, 500), kSine1k},
                      {slots(0, 7000, 4000, 500), {"setValues 7 0.5 4", "applyNow"}}}},
        DecisionCase{"AWaveformCommandPicksItsRangeFirst",
                     {{slots(1, 1000000, 5000, 0),
                       {"pressRange 6", "setValues 1000 0 5", "setWaveformButton 1 down"}},
                      {slots(1, 1000000, 5000, 0), kNothing},
                      {slots(2, 2000000000, 5000, 0),
                       {"setWaveformButton 1 up", "pressRange 8", "setValues 1000 0 5",
                        "setWaveformButton 2 down"}},
                      {slots(3, 10, 5000, 0),
                       {"setWaveformButton 2 up", "pressRange 1", "setValues 10 0 5",
                        "setWaveformButton 3 down"}}}},
        DecisionCase{"TheFunctionIsRememberedAsWritten",
                     // -3 counts as sine, but only a remembered 1 releases the sine button.
                     {{slots(-3, 1000000, 4000, 500),
                       {"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 1 down"}},
                      {slots(1, 1000000, 4000, 500), kSine1k}}},
        DecisionCase{"ASweepAndWhatComesAfterIt",
                     {{sweep(1000000, 10000000, 10000),
                       {"showRemoteSweep SWEEP            ", "setSweepFields 1000 10000 10",
                        "setValues 1000 0.5 4", "startSweep"}},
                      // Only slots 1 to 4 are compared.
                      {sweep(1000000, 20000000, 5000), kNothing},
                      {slots(1, 1000000, 4000, 500),
                       {"leaveSweepMode", "pressRange 6", "setValues 1000 0.5 4",
                        "setWaveformButton 1 down"}}}},
        DecisionCase{"ASweepFromKilohertzAndBelowATenthOfAHertz",
                     {{sweep(7000000, 50, 2000),
                       {"showRemoteSweep SWEEP            ", "setSweepFields 7000 0.05 2",
                        "setValues 7000 0.5 4", "startSweep"}}}},
        DecisionCase{"HoldDefersAChangeByOnePoll",
                     {{slots(1, 1000000, 4000, 500), kSine1k},
                      {slots(2, 1000000, 4000, 500, kHold), kNothing},
                      {slots(2, 1000000, 4000, 500, kHold),
                       {"setWaveformButton 1 up", "pressRange 6", "setValues 1000 0.5 4",
                        "setWaveformButton 2 down"}},
                      {slots(2, 1000000, 4000, 500, kHold), kNothing},
                      // Held on, the next change goes at once.
                      {slots(1, 1000000, 4000, 500, kHold),
                       {"setWaveformButton 2 up", kSine1k[0], kSine1k[1], kSine1k[2]}}}},
        DecisionCase{"DirectModeDoesNotCountAsTheControlWordBefore",
                     {{slots(1, 1000000, 4000, 500), kSine1k},
                      {slots(0, 7000, 4000, 500, kHold), {"setValues 7 0.5 4", "applyNow"}},
                      {slots(2, 1000000, 4000, 500, kHold), kNothing},
                      {slots(2, 1000000, 4000, 500, kHold),
                       {"setWaveformButton 1 up", kSquare1k[0], kSquare1k[1], kSquare1k[2]}}}},
        DecisionCase{"OutputOffOnceThenNothingUntilTheWordChanges",
                     {{slots(1, 1000000, 4000, 500), kSine1k},
                      {slots(1, 1000000, 4000, 500, kOff), {"switchOutputOff"}},
                      {slots(1, 1000000, 4000, 500, kOff), kNothing},
                      {slots(2, 7000000, 4000, 500, kOff), kNothing},
                      // The same function again: it was forgotten when the output went off.
                      {slots(1, 1000000, 4000, 500, 7), kSine1k},
                      {slots(1, 1000000, 4000, 500, kOff), {"switchOutputOff"}}}},
        DecisionCase{"OutputOffAtTheFirstPoll",
                     {{slots(2, 1000000, 4000, 500, kOff), {"switchOutputOff"}},
                      {slots(2, 1000000, 4000, 500), kSquare1k}}},
        DecisionCase{
            "ALibraryWaveformIsSelectedOnlyWhenItsFileLoads",
            {{library("ramp.lib"),
              {"pressRange 6", "setValues 1000 0.5 4", "selectLibraryWaveform", "applyNow"}},
             {library("ramp.lib"), kNothing},
             // A new name alone is no change: only slots 1 to 4 are compared.
             {library("absent.lib"), kNothing},
             // 9 counts as 5 and loads the name read last, which is absent.
             {slots(9, 2000000, 4000, 500),
              {"pressRange 6", "setValues 2000 0.5 4", "applyNow"}}}}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// The loader refuses each file, because only the names that reach it matter here.
TEST(Fgx200Decision, TheLibraryNameGoesWithItsLoadStep) {
  Fgx200Decision decision;
  FakeFrontPanelActions panel;
  std::vector<std::string> loaded;
  const auto record = [&](const std::string& name) {
    loaded.push_back(name);
    return false;
  };
  performRemoteSteps(decision.decide(library("saw.lib")), panel, record);
  Fgx200Snapshot other = library("s\xC3\xA4ge.lib");
  // The new frequency is what makes this a new command; with the new name alone the decision would
  // ask for nothing.
  other.frequency = 3000000;
  performRemoteSteps(decision.decide(other), panel, record);
  // A function above 5 reads no name and loads the one read last.
  performRemoteSteps(decision.decide(slots(6, 5000000, 4000, 500)), panel, record);
  // The third load repeats the second name, and the bytes beyond ASCII arrive unchanged.
  EXPECT_EQ(loaded, (std::vector<std::string>{"saw.lib", "s\xC3\xA4ge.lib", "s\xC3\xA4ge.lib"}));
  // Without a loader nothing loads, and the library waveform is not selected.
  other.frequency = 4000000;
  performRemoteSteps(decision.decide(other), panel, nullptr);
  EXPECT_EQ(panel.calls.back(), "applyNow");
  // With a loader that succeeds, selectLibraryWaveform would stand between these two calls;
  // finding them side by side shows that it was left out.
  EXPECT_EQ(panel.calls[panel.calls.size() - 2], "setValues 4000 0.5 4");
}

TEST(Fgx200Decision, TheSlotsAreReadWithTheNameOnlyForALibraryWaveform) {
  ScratchFolder folder{"fgx01-remote-test"};
  // The folder is declared before the block, so the block is gone before the folder is.
  auto opened = SharedBlock::open(folder.file("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate);
  ASSERT_TRUE(opened) << opened.reason();
  const auto block = std::move(*opened);
  // The seven numeric fields get seven different values, so a field read from another field's slot
  // shows up. Of a name slot only the low byte counts: 0x162 gives 0x62, which is 'b'.
  const std::pair<std::size_t, std::int32_t> written[] = {
      {remote_slots::kControl, 7},        {remote_slots::kFunction, 1},
      {remote_slots::kFrequency, 2},      {remote_slots::kAmplitude, 3},
      {remote_slots::kOffset, 4},         {remote_slots::kSweepStop, 20},
      {remote_slots::kSweepTime, 21},     {remote_slots::kNameLength, 3},
      {remote_slots::kNameStart, 'a'},    {remote_slots::kNameStart + 1, 0x162},  // low byte 'b'
      {remote_slots::kNameStart + 2, 'c'}};
  for (const auto& [slot, value] : written) block->set(slot, value);
  const Fgx200Snapshot sine = readFgx200Slots(*block);
  EXPECT_EQ(sine.control, 7);
  EXPECT_EQ(sine.function, 1);
  EXPECT_EQ(sine.frequency, 2);
  EXPECT_EQ(sine.amplitude, 3);
  EXPECT_EQ(sine.offset, 4);
  EXPECT_EQ(sine.sweepStop, 20);
  EXPECT_EQ(sine.sweepTime, 21);
  // The name is already in the block, but function 1 does not ask for it.
  EXPECT_EQ(sine.libraryName, "");

  block->set(remote_slots::kFunction, 5);
  EXPECT_EQ(readFgx200Slots(*block).libraryName, "abc");
  // Function 6 also loads a library waveform, but by the name the decision kept from an earlier
  // poll, so the snapshot's name stays empty.
  block->set(remote_slots::kFunction, 6);
  EXPECT_EQ(readFgx200Slots(*block).libraryName, "") << "read for 5 itself only";
}

}  // namespace

}  // namespace fgx01
