#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace fgx01 {

// Ends the whole test program with a failure when it is still alive after `limit`: a call that
// blocks (an open of a FIFO, a read of an endless device) cannot be cancelled, so a test that
// would otherwise hang fails instead. Works whichever thread blocks, the GUI thread included.
class Deadline {
 public:
  Deadline(std::string what, std::chrono::milliseconds limit = std::chrono::seconds(10))
      : watcher_([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "Failure: %s did not finish within %lld ms\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
          }
        }) {}
  ~Deadline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread watcher_;  // last, so that it starts after the members it uses
};

}  // namespace fgx01
