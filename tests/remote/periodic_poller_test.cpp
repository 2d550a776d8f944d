/*
 * Checks when a poller runs its step: a period after the start or the last step, not at all while
 * a hand-over is pending, and no more after stop(). The fixture's tests move a fake clock by hand
 * and compare the exact deadline the poller sleeps until next, while the two tests at the end use
 * real time and check bounds only. Steps run on the poller's thread, so what they record is shared
 * under a mutex or in an atomic.
 */
#include "remote/periodic_poller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_poll_clock.h"

namespace fgx01 {

namespace {

using namespace std::chrono_literals;
using Outcome = PeriodicPoller::Outcome;
using TimePoint = PollClock::TimePoint;

constexpr TimePoint kStart = FakePollClock::kStart;
// The deadline of a wait that time alone does not end, as during a hand-over.
constexpr TimePoint kNoDeadline = TimePoint::max();

// A poller on a fake clock whose steps note the time they ran at and give the outcome the test
// chose.
class PeriodicPollerTest : public ::testing::Test {
 protected:
  PeriodicPollerTest() {
    auto fake = std::make_unique<FakePollClock>();
    // Noted before the clock moves into the poller, which owns it from then on; the pointer is
    // good only while the poller lives.
    clock = fake.get();
    poller = std::make_unique<PeriodicPoller>(
        50ms,
        [this] {
          // Held for the whole step, onStep included, so an onStep that called steps() would lock
          // the same mutex twice.
          const std::lock_guard lock(mutex);
          ranAt.push_back(clock->now());
          if (onStep) onStep();
          return outcome;
        },
        std::move(fake));
  }

  std::vector<TimePoint> steps() {
    const std::lock_guard lock(mutex);
    return ranAt;
  }

  FakePollClock* clock;
  std::mutex mutex;
  std::vector<TimePoint> ranAt;
  Outcome outcome = Outcome::Done;
  std::function<void()> onStep;
  // Declared last and so destroyed first, while the mutex and the other members its step uses
  // still exist.
  std::unique_ptr<PeriodicPoller> poller;
};

TEST_F(PeriodicPollerTest, OneStepEveryPeriod) {
  EXPECT_FALSE(poller->isActive());
  EXPECT_EQ(poller->interval(), 50ms);
  poller->start();
  EXPECT_TRUE(poller->isActive());
  EXPECT_EQ(clock->sleepAfter(0), kStart + 50ms);
  EXPECT_EQ(clock->advance(49ms), kStart + 50ms);
  EXPECT_TRUE(steps().empty());
  EXPECT_EQ(clock->advance(1ms), kStart + 100ms);
  EXPECT_EQ(steps(), std::vector<TimePoint>{kStart + 50ms});
  // Late by 30 ms: the next period counts from the step.
  EXPECT_EQ(clock->advance(80ms), kStart + 180ms);
  EXPECT_EQ(clock->advance(50ms), kStart + 230ms);
  // The step due at 100 ms ran at 130 ms, as the clock jumped there from 50 ms, and the next came
  // at 130 + 50 = 180 ms, not at 150 ms.
  EXPECT_EQ(steps(), (std::vector<TimePoint>{kStart + 50ms, kStart + 130ms, kStart + 180ms}));
}

TEST_F(PeriodicPollerTest, AHandOverHoldsThePollsUntilResumed) {
  outcome = Outcome::HandedOver;
  poller->start();
  clock->sleepAfter(0);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline);
  // Ten periods go by without a step or a new deadline.
  EXPECT_EQ(clock->advance(500ms), kNoDeadline);
  EXPECT_EQ(steps().size(), 1u);

  outcome = Outcome::Done;
  // Counted before resume(), so that sleepAfter() reports the sleep that follows it and not the
  // wait without a deadline. The clock stands at 550 ms, hence 600 ms.
  const int waits = clock->waits();
  poller->resume();
  EXPECT_EQ(clock->sleepAfter(waits), kStart + 600ms) << "one period after the resume";
  EXPECT_EQ(clock->advance(50ms), kStart + 650ms);
  EXPECT_EQ(steps(), (std::vector<TimePoint>{kStart + 50ms, kStart + 600ms}));
}

TEST_F(PeriodicPollerTest, AResumeBeforeTheThreadWaitsIsNotLost) {
  outcome = Outcome::HandedOver;
  // The other side finishes before the step has even returned.
  onStep = [this] { poller->resume(); };
  poller->start();
  clock->sleepAfter(0);
  // resume() came from inside the step, before HandedOver was returned. Had it been forgotten,
  // this would be kNoDeadline.
  EXPECT_EQ(clock->advance(50ms), kStart + 100ms);
  EXPECT_EQ(clock->advance(50ms), kStart + 150ms);
  EXPECT_EQ(steps().size(), 2u);
}

TEST_F(PeriodicPollerTest, StopEndsAPendingHandOverAndStartsANewSession) {
  outcome = Outcome::HandedOver;
  // The session number changes at start() and again at stop(), so a hand-over can be matched with
  // the run it came from.
  const std::uint64_t before = poller->session();
  poller->start();
  const std::uint64_t running = poller->session();
  EXPECT_NE(running, before);
  clock->sleepAfter(0);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline);
  poller->stop();
  EXPECT_FALSE(poller->isActive());
  EXPECT_NE(poller->session(), running) << "the pending hand-over is stale";
  const std::uint64_t stopped = poller->session();
  // A late resume of the stale hand-over neither starts nor disturbs anything.
  poller->resume();
  EXPECT_FALSE(poller->isActive());

  outcome = Outcome::Done;
  const int waits = clock->waits();
  poller->start();
  EXPECT_NE(poller->session(), stopped);
  // The clock still stands at 50 ms, where the first run's step was, so the new run's first step
  // is due at 100 ms.
  EXPECT_EQ(clock->sleepAfter(waits), kStart + 100ms) << "a period from the new start";
  EXPECT_EQ(clock->advance(50ms), kStart + 150ms);
  EXPECT_EQ(steps(), (std::vector<TimePoint>{kStart + 50ms, kStart + 100ms}));
}

TEST_F(PeriodicPollerTest, StartTwiceKeepsOneThread) {
  poller->start();
  const std::uint64_t session = poller->session();
  poller->start();
  // An unchanged session shows that the second start() did not begin a new run.
  EXPECT_EQ(poller->session(), session);
  clock->sleepAfter(0);
  EXPECT_EQ(clock->advance(50ms), kStart + 100ms);
  EXPECT_EQ(steps().size(), 1u);
}

TEST(PeriodicPollerSteadyClock, StopsAtOnceInTheMiddleOfALongPeriod) {
  std::atomic<int> steps = 0;
  PeriodicPoller poller(std::chrono::hours(1), [&] {
    ++steps;
    return Outcome::Done;
  });
  poller.start();
  // Gives the thread time to enter its one-hour wait, which stop() then has to break off.
  std::this_thread::sleep_for(20ms);
  const auto began = std::chrono::steady_clock::now();
  poller.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
  EXPECT_EQ(steps, 0);
}

TEST(PeriodicPollerSteadyClock, NeverSoonerThanAPeriodAfterTheLastStep) {
  std::mutex mutex;
  std::vector<std::pair<TimePoint, TimePoint>> steps;  // began, ended
  const auto started = std::chrono::steady_clock::now();
  // Declared after the mutex and the list its step uses, so it is destroyed before them, even when
  // the ASSERT below leaves the test early.
  PeriodicPoller poller(10ms, [&] {
    const TimePoint began = std::chrono::steady_clock::now();
    // Makes the two ways of counting differ: a period counted from a step's beginning would leave
    // a gap of only about 7 ms after its end.
    std::this_thread::sleep_for(3ms);
    const std::lock_guard lock(mutex);
    steps.emplace_back(began, std::chrono::steady_clock::now());
    return Outcome::Done;
  });
  poller.start();
  const auto deadline = started + 5s;
  for (;;) {
    {
      // Locked in a block of its own, so that the steps can record while this thread sleeps.
      const std::lock_guard lock(mutex);
      if (steps.size() >= 6) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "too few steps";
    std::this_thread::sleep_for(5ms);
  }
  poller.stop();
  const std::lock_guard lock(mutex);
  EXPECT_GE(steps.front().first - started, 10ms);
  for (std::size_t i = 1; i < steps.size(); ++i) {
    // Only a lower bound, since a busy machine can make a step late but not early.
    EXPECT_GE(steps[i].first - steps[i - 1].second, 10ms) << "step " << i;
  }
}

}  // namespace

}  // namespace fgx01
