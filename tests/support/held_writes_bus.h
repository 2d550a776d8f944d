#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid_bus.h"

namespace fgx01 {

// Passes everything on to another bus, but holds the writes while its gate is closed, so that a
// test decides when a burst of reports meets the device: before the generator is pulled out, or
// while it is out. Writes may come from a writer thread while the test lists and opens.
class HeldWritesBus : public HidBus {
 public:
  explicit HeldWritesBus(HidBus& inner) : inner_(inner) {}

  void closeGate() {
    const std::lock_guard lock(mutex_);
    gateOpen_ = false;
  }
  void openGate() {
    {
      const std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    changed_.notify_all();
  }
  // Waits until count writes have been through to the inner bus, done or failed; false when they
  // were not within limit.
  bool waitForWrites(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return writesDone_ >= count; });
  }

  std::vector<HidInterfaceInfo> enumerate() override { return inner_.enumerate(); }
  Result<Handle> open(const std::string& path, HidAccess access) override {
    return inner_.open(path, access);
  }
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return gateOpen_; });
    }
    Result<std::size_t> written = inner_.write(handle, data, length);
    {
      const std::lock_guard lock(mutex_);
      ++writesDone_;
    }
    changed_.notify_all();
    return written;
  }
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override {
    return inner_.read(handle, data, length);
  }
  void close(Handle handle) override { inner_.close(handle); }
  bool pulledOut(Handle handle) override { return inner_.pulledOut(handle); }

 private:
  HidBus& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool gateOpen_ = true;
  std::size_t writesDone_ = 0;
};

}  // namespace fgx01
