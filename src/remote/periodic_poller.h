#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fgx01 {

// Time and waiting for a PeriodicPoller; tests give one that moves only when told.
class PollClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~PollClock() = default;
  virtual TimePoint now() = 0;
  // Returns at the deadline (TimePoint::max(): none) or at wake(), whichever comes first. A wake()
  // while nobody waits ends the next wait at once.
  virtual void waitUntil(TimePoint deadline) = 0;
  virtual void wake() = 0;
};

// The monotonic clock; a wait is one timed wait on a condition variable.
class SteadyPollClock : public PollClock {
 public:
  TimePoint now() override;
  void waitUntil(TimePoint deadline) override;
  void wake() override;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakePending_ = false;
};

// Runs a step every period on a thread of its own, as a timer that is stopped while its handler
// runs: the next period counts from the end of the step. A step may hand its work over to another
// thread instead of finishing it; the poller then waits, without polling, until resume() says
// that work is done, and the next period counts from then.
class PeriodicPoller {
 public:
  enum class Outcome { Done, HandedOver };
  using Step = std::function<Outcome()>;

  // clock: null for the monotonic clock.
  PeriodicPoller(std::chrono::milliseconds period, Step step,
                 std::unique_ptr<PollClock> clock = nullptr);
  ~PeriodicPoller();
  PeriodicPoller(const PeriodicPoller&) = delete;
  PeriodicPoller& operator=(const PeriodicPoller&) = delete;

  // start(), stop() and isActive() belong to the thread that owns the poller.
  // Starts the thread, the first step one period from now; nothing when it runs already.
  void start();
  // Stops the thread and waits for it, also while a hand-over is pending: that hand-over is then
  // stale (see session()).
  void stop();
  bool isActive() const { return thread_.joinable(); }
  std::chrono::milliseconds interval() const { return period_; }

  // Changes with every start() and stop(): a hand-over made in another session than the current
  // one is stale and must not act.
  std::uint64_t session() const { return session_.load(); }
  // The work handed over is done; any thread.
  void resume();

 private:
  void loop();

  const std::chrono::milliseconds period_;
  const Step step_;
  const std::unique_ptr<PollClock> clock_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> awaitingResume_{false};
  std::atomic<std::uint64_t> session_{0};
  std::thread thread_;
};

}  // namespace fgx01
