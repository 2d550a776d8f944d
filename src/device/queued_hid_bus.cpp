/*
 * Puts writes and closes in a queue that one thread works off in order, so the caller need not
 * wait for the device. write(), close() and whenWritten() push jobs under the Writer's mutex;
 * loop() runs them one at a time on the inner bus and passes failures and markers to deliver. The
 * handle map and the two mode flags have no lock, so the bus's methods belong on the owner's
 * thread. finish() ends the threaded mode: calls then go direct, or are refused if a write hung.
 */
#include "device/queued_hid_bus.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace fgx01 {

// Held by shared_ptr, with a copy in the thread, so the mutex and queue outlive the owner when
// finish() detaches a hung thread.
struct QueuedHidBus::Writer {
  struct Job {
    bool close = false;
    Handle handle = kInvalidHandle;  // the queue's
    // Looked up when the job is queued, because close() erases the map entry before the job runs.
    Handle innerHandle = kInvalidHandle;
    std::vector<std::uint8_t> bytes;
    std::function<void()> written;  // a marker: no write, only this to deliver
  };

  std::mutex mutex;
  std::condition_variable wake;  // a job came, or the thread is to stop
  std::condition_variable idle;  // the queue ran dry
  std::deque<Job> jobs;
  // Covers the job already taken off the queue: an empty queue alone does not mean the last write
  // is done.
  bool busy = false;
  bool stopping = false;
  Deliver deliver;  // empty once abandoned: nothing reaches the owner any more
  FailureHandler onFailure;
  std::thread thread;

  // The failure of one job, empty when it went well.
  static std::string run(HidBus& inner, const Job& job) {
    if (job.written) return {};
    if (job.close) {
      inner.close(job.innerHandle);
      return {};
    }
    const Result<std::size_t> written =
        inner.write(job.innerHandle, job.bytes.data(), job.bytes.size());
    if (!written) return written.reason();
    if (*written != job.bytes.size()) {
      return "only " + std::to_string(*written) + " of " + std::to_string(job.bytes.size()) +
             " bytes written";
    }
    return {};
  }

  static void loop(const std::shared_ptr<Writer>& self, HidBus& inner) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&] { return self->stopping || !self->jobs.empty(); });
      // Empty here means stopping, so the thread ends only once the queue is drained or finish()
      // has cleared it.
      if (self->jobs.empty()) return;
      const Job job = std::move(self->jobs.front());
      self->jobs.pop_front();
      self->busy = true;
      // Unlocked during the write, so the owner can go on queueing while the device stalls.
      lock.unlock();
      const std::string failure = run(inner, job);
      lock.lock();
      self->busy = false;
      // Under the lock, so that an abandoning owner never gets a delivery after it gave up.
      if (!failure.empty() && self->deliver && self->onFailure) {
        // The mutex is held here, so deliver must pass the function on, not run it in place: a
        // handler that calls close() would lock the mutex again. Handler and reason are copied
        // because they are used later.
        self->deliver([handler = self->onFailure, handle = job.handle, failure] {
          handler(handle, failure);
        });
      }
      if (job.written && self->deliver) self->deliver(job.written);
      if (self->jobs.empty()) self->idle.notify_all();
    }
  }
};

QueuedHidBus::QueuedHidBus(HidBus& inner, Deliver deliver)
    : inner_(inner), writer_(std::make_shared<Writer>()) {
  // Set before the thread starts, so no lock is needed.
  writer_->deliver = std::move(deliver);
  writer_->thread = std::thread(&Writer::loop, writer_, std::ref(inner_));
}

QueuedHidBus::~QueuedHidBus() {
  // After an earlier finish() the thread is already joined or detached.
  if (threadRunning_) finish(std::chrono::milliseconds::max());
}

void QueuedHidBus::setFailureHandler(FailureHandler handler) {
  const std::lock_guard lock(writer_->mutex);
  writer_->onFailure = std::move(handler);
}

std::vector<HidInterfaceInfo> QueuedHidBus::enumerate() {
  return inner_.enumerate();
}

Result<HidBus::Handle> QueuedHidBus::open(const std::string& path, HidAccess access) {
  if (abandoned_) return Failure{"cannot open " + path + ": the device stopped taking reports"};
  const Result<Handle> opened = inner_.open(path, access);
  if (!opened) return opened;
  // A fresh number even if the inner bus hands out the same one again.
  const Handle handle = nextHandle_++;
  innerHandles_.emplace(handle, *opened);
  return handle;
}

Result<std::size_t> QueuedHidBus::write(Handle handle, const std::uint8_t* data,
                                        std::size_t length) {
  const auto it = innerHandles_.find(handle);
  if (it == innerHandles_.end()) return Failure{"no open handle " + std::to_string(handle)};
  if (abandoned_) return Failure{"the device stopped taking reports"};
  if (!threadRunning_) return inner_.write(it->second, data, length);
  {
    const std::lock_guard lock(writer_->mutex);
    writer_->jobs.push_back(
        {false, handle, it->second, std::vector<std::uint8_t>(data, data + length), {}});
  }
  writer_->wake.notify_one();
  return length;
}

std::size_t QueuedHidBus::read(Handle handle, std::uint8_t* data, std::size_t length) {
  const auto it = innerHandles_.find(handle);
  if (it == innerHandles_.end() || abandoned_) return 0;
  return inner_.read(it->second, data, length);
}

void QueuedHidBus::close(Handle handle) {
  const auto it = innerHandles_.find(handle);
  if (it == innerHandles_.end()) return;
  const Handle innerHandle = it->second;
  // Erased at once, so later writes are refused, while those queued earlier carry the inner handle
  // and run before the close.
  innerHandles_.erase(it);
  // The inner handle stays open, since the hung write may still be using it.
  if (abandoned_) return;
  if (!threadRunning_) {
    inner_.close(innerHandle);
    return;
  }
  {
    const std::lock_guard lock(writer_->mutex);
    writer_->jobs.push_back({true, handle, innerHandle, {}, {}});
  }
  writer_->wake.notify_one();
}

bool QueuedHidBus::pulledOut(Handle handle) {
  const auto it = innerHandles_.find(handle);
  return it != innerHandles_.end() && inner_.pulledOut(it->second);
}

void QueuedHidBus::whenWritten(std::function<void()> done) {
  if (abandoned_) return;
  if (!threadRunning_) {
    done();
    return;
  }
  {
    const std::lock_guard lock(writer_->mutex);
    Writer::Job marker;
    marker.written = std::move(done);
    writer_->jobs.push_back(std::move(marker));
  }
  writer_->wake.notify_one();
}

bool QueuedHidBus::finish(std::chrono::milliseconds limit) {
  if (!threadRunning_) return !abandoned_;
  std::unique_lock lock(writer_->mutex);
  writer_->stopping = true;
  writer_->wake.notify_one();
  const auto drained = [this] { return writer_->jobs.empty() && !writer_->busy; };
  // An unlimited wait takes the plain wait(), because adding the maximum duration to the clock's
  // present time would overflow. It returns only when drained, hence the true.
  const bool done = limit == std::chrono::milliseconds::max()
                        ? (writer_->idle.wait(lock, drained), true)
                        : writer_->idle.wait_for(lock, limit, drained);
  threadRunning_ = false;
  if (!done) {
    // With the queue empty and stopping set, the detached thread ends as soon as its write
    // returns; without deliver it reports nothing.
    writer_->jobs.clear();
    writer_->deliver = nullptr;
    abandoned_ = true;
    lock.unlock();
    writer_->thread.detach();
    return false;
  }
  // The thread needs the mutex to see stopping and leave its loop, so joining with it held would
  // deadlock.
  lock.unlock();
  writer_->thread.join();
  return true;
}

}  // namespace fgx01
