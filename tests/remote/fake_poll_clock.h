#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "remote/periodic_poller.h"

namespace fgx01 {

// A clock that moves only when the test says so. The test can also wait (for real, a few seconds
// at most) until the poller's thread sleeps, and learn until when.
class FakePollClock : public PollClock {
 public:
  static constexpr TimePoint kStart{std::chrono::hours(1)};

  TimePoint now() override {
    const std::lock_guard lock(mutex_);
    return now_;
  }

  void waitUntil(TimePoint deadline) override {
    std::unique_lock lock(mutex_);
    ++waits_;
    sleepingUntil_ = deadline;
    changed_.notify_all();
    changed_.wait(lock, [&] { return wakePending_ || now_ >= deadline; });
    wakePending_ = false;
    sleepingUntil_.reset();
  }

  void wake() override {
    const std::lock_guard lock(mutex_);
    wakePending_ = true;
    changed_.notify_all();
  }

  // Moves the time on and returns when the thread sleeps again (at once if it still sleeps): the
  // time it sleeps until, or nothing if it does not sleep within a few seconds.
  std::optional<TimePoint> advance(std::chrono::milliseconds by) {
    std::unique_lock lock(mutex_);
    const int waits = waits_;
    now_ += by;
    changed_.notify_all();
    if (sleepingUntil_ && now_ < *sleepingUntil_ && !wakePending_) return sleepingUntil_;
    return awaitSleep(lock, waits);
  }

  // Waits until the thread sleeps after the n-th sleep; as advance().
  std::optional<TimePoint> sleepAfter(int waits) {
    std::unique_lock lock(mutex_);
    return awaitSleep(lock, waits);
  }

  int waits() {
    const std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  std::optional<TimePoint> awaitSleep(std::unique_lock<std::mutex>& lock, int waits) {
    if (!changed_.wait_for(lock, std::chrono::seconds(5),
                           [&] { return waits_ > waits && sleepingUntil_.has_value(); })) {
      return std::nullopt;
    }
    return sleepingUntil_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  TimePoint now_ = kStart;
  std::optional<TimePoint> sleepingUntil_;
  int waits_ = 0;
  bool wakePending_ = false;
};

}  // namespace fgx01
