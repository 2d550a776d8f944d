#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_bus.h"

namespace fgx01 {

// A bus whose writes happen on a thread of its own, so that a device that stalls a write for
// seconds never holds up the caller (the GUI thread). Reports reach the device in the order they
// were given, and a close comes after every write given before it. A write is accepted at once
// (its full length is returned, as a kernel buffer would accept it); when it then fails or comes
// out short, the failure handler runs on the owner's thread, through deliver.
//
// Listing, opening and reading go straight to the inner bus on the caller's thread, so the inner
// bus must allow them while a write or close runs on the writer thread. Handles are the queue's
// own and never reused, so a late failure always names the handle it happened on.
class QueuedHidBus : public HidBus {
 public:
  // Runs a function on the owner's thread.
  using Deliver = std::function<void(std::function<void()>)>;
  using FailureHandler = std::function<void(Handle handle, const std::string& reason)>;

  QueuedHidBus(HidBus& inner, Deliver deliver);
  // Writes what is still queued, however long it takes; finish() first to bound the wait.
  ~QueuedHidBus() override;
  QueuedHidBus(const QueuedHidBus&) = delete;
  QueuedHidBus& operator=(const QueuedHidBus&) = delete;

  void setFailureHandler(FailureHandler handler);

  std::vector<HidInterfaceInfo> enumerate() override;
  Result<Handle> open(const std::string& path, HidAccess access) override;
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override;
  void close(Handle handle) override;
  // Asks the inner bus; a failure delivered for a write has been recorded there before.
  bool pulledOut(Handle handle) override;
  // done is delivered to the owner's thread once the writes queued before it are done (or have
  // failed); dropped when the queue is abandoned.
  void whenWritten(std::function<void()> done) override;

  // Waits at most limit for the queued reports to be written, then stops the thread; later calls
  // go straight to the inner bus. False when a write still hangs: the thread is left to end on its
  // own, nothing more is written or delivered, and the inner bus must then live until the process
  // ends, since that write still uses it.
  bool finish(std::chrono::milliseconds limit);
  bool abandoned() const { return abandoned_; }

 private:
  struct Writer;

  HidBus& inner_;
  std::shared_ptr<Writer> writer_;
  std::map<Handle, Handle> innerHandles_;  // the queue's handles to the inner bus's
  Handle nextHandle_ = 0;
  bool threadRunning_ = true;
  bool abandoned_ = false;
};

}  // namespace fgx01
