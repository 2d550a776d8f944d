/*
 * Works out the time a step has left from a fixed origin and a running sum of durations.
 */
#include "waveforms/step_schedule.h"

#include <algorithm>

namespace fgx01 {

void StepSchedule::restart(std::int64_t nowMs) {
  originMs_ = nowMs;
  scheduledMs_ = 0;
}

std::int64_t StepSchedule::add(std::int64_t durationMs, std::int64_t nowMs) {
  scheduledMs_ += durationMs;
  // With origin 1000, steps of 200 and 300 and now at 1210, 1000 + 500 - 1210 leaves 290.
  return std::max<std::int64_t>(originMs_ + scheduledMs_ - nowMs, 1);
}

}  // namespace fgx01
