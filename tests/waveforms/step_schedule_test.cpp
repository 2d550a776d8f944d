#include "waveforms/step_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fgx01 {

namespace {

// A run of steps on a fake clock: each step is applied for applyMs after its tick, then waits
// for what the schedule leaves; the tick comes lateMs after that.
struct Run {
  std::int64_t applyMs;
  std::int64_t lateMs;
};

std::vector<std::int64_t> stepStarts(const std::vector<std::int64_t>& durations, Run run) {
  StepSchedule schedule;
  std::int64_t now = 1000;
  schedule.restart(now);
  std::vector<std::int64_t> starts;
  for (const std::int64_t duration : durations) {
    starts.push_back(now);
    now += run.applyMs;
    now += schedule.add(duration, now) + run.lateMs;
  }
  starts.push_back(now);
  return starts;
}

TEST(StepSchedule, StepsStartAtTheSumOfTheEarlierTimesWhateverTheApplyTakes) {
  const std::vector<std::int64_t> durations(600, 50);
  const std::vector<std::int64_t> starts = stepStarts(durations, {9, 0});
  for (std::size_t n = 0; n < starts.size(); ++n) {
    EXPECT_EQ(starts[n], 1000 + 50 * static_cast<std::int64_t>(n)) << "step " << n;
  }
}

TEST(StepSchedule, LateTicksDoNotAddUp) {
  // Every tick is 2 ms late; the next step's wait is shortened by that much, so the lateness
  // stays 2 ms instead of growing to 2 ms per step.
  const std::vector<std::int64_t> starts = stepStarts(std::vector<std::int64_t>(100, 50), {3, 2});
  EXPECT_EQ(starts.back(), 1000 + 100 * 50 + 2);
}

TEST(StepSchedule, DifferentTimesAddUpExactly) {
  const std::vector<std::int64_t> starts = stepStarts({1500, 50, 10000, 200}, {7, 0});
  EXPECT_EQ(starts, (std::vector<std::int64_t>{1000, 2500, 2550, 12550, 12750}));
}

TEST(StepSchedule, AnOverrunStepLeavesOneMillisecondAndTheScheduleCatchesUp) {
  StepSchedule schedule;
  schedule.restart(0);
  // The first step took 80 ms to apply but lasts 50: the next one is due at once.
  EXPECT_EQ(schedule.add(50, 80), 1);
  // The second, of 50 ms, is due at 100 on the schedule: 19 ms after a tick at 81.
  EXPECT_EQ(schedule.add(50, 81), 19);
}

TEST(StepSchedule, ARestartTimesTheFollowingStepsFromThere) {
  StepSchedule schedule;
  schedule.restart(0);
  EXPECT_EQ(schedule.add(1000, 5), 995);
  // A wait for "Next Step" until 60000; the next step is timed from its tick.
  schedule.restart(60000);
  EXPECT_EQ(schedule.add(1000, 60004), 996);
}

}  // namespace

}  // namespace fgx01
