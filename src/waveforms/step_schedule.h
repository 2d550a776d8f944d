#pragma once

#include <cstdint>

namespace fgx01 {

// When the steps of a running sequence end. Step n ends at the schedule's origin plus the sum of
// the durations of steps 1 to n, so the time spent applying a step, and any lateness of the timer,
// does not add up over a long sequence. Times are milliseconds of a steady clock.
class StepSchedule {
 public:
  // The schedule starts again at now: at the first step of a run, and at the step after a
  // "Next Step".
  void restart(std::int64_t nowMs);

  // Adds the next step, of durationMs, and tells how long from now it has left. A step that is
  // already over (the previous one overran it) has 1 ms left, so that the next one starts at once
  // and the schedule catches up.
  std::int64_t add(std::int64_t durationMs, std::int64_t nowMs);

 private:
  std::int64_t originMs_ = 0;
  std::int64_t scheduledMs_ = 0;
};

}  // namespace fgx01
