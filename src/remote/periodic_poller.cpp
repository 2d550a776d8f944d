/*
 * Runs a step repeatedly on a worker thread, with each wait going through one clock that remembers
 * a wake-up until a wait consumes it. stop() and resume() change their atomic flag first and wake
 * the clock second, so the loop finds the new value when its wait returns.
 */
#include "remote/periodic_poller.h"

#include <utility>

namespace fgx01 {

PollClock::TimePoint SteadyPollClock::now() {
  return std::chrono::steady_clock::now();
}

void SteadyPollClock::waitUntil(TimePoint deadline) {
  std::unique_lock lock(mutex_);
  const auto woken = [this] { return wakePending_; };
  if (deadline == TimePoint::max()) {
    woken_.wait(lock, woken);
  } else {
    woken_.wait_until(lock, deadline, woken);
  }
  wakePending_ = false;
}

void SteadyPollClock::wake() {
  {
    const std::lock_guard lock(mutex_);
    wakePending_ = true;
  }
  woken_.notify_all();
}

PeriodicPoller::PeriodicPoller(std::chrono::milliseconds period, Step step,
                               std::unique_ptr<PollClock> clock)
    : period_(period),
      step_(std::move(step)),
      clock_(clock ? std::move(clock) : std::make_unique<SteadyPollClock>()) {}

PeriodicPoller::~PeriodicPoller() {
  stop();
}

void PeriodicPoller::start() {
  if (isActive()) return;
  stopping_ = false;
  awaitingResume_ = false;
  ++session_;
  thread_ = std::thread(&PeriodicPoller::loop, this);
}

void PeriodicPoller::stop() {
  if (!isActive()) return;
  stopping_ = true;
  clock_->wake();
  thread_.join();
  // Makes a hand-over of the ended run stale even before the next start: the first run has session
  // 1, its stop gives 2, a restart 3.
  ++session_;
}

void PeriodicPoller::resume() {
  awaitingResume_ = false;
  clock_->wake();
}

void PeriodicPoller::loop() {
  PollClock::TimePoint deadline = clock_->now() + period_;
  while (!stopping_) {
    if (clock_->now() < deadline) {
      clock_->waitUntil(deadline);
      // A wake-up can end the wait early, so the flag and the time are checked again before a step
      // runs.
      continue;
    }
    // Set before the step, so that a resume() coming before the wait below is not lost.
    awaitingResume_ = true;
    if (step_() == Outcome::HandedOver) {
      while (awaitingResume_ && !stopping_) clock_->waitUntil(PollClock::TimePoint::max());
    }
    awaitingResume_ = false;
    deadline = clock_->now() + period_;
  }
}

}  // namespace fgx01
