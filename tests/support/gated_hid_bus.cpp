/*
 * Shares one RecordingHidBus between threads behind a single mutex and can hold writers until a
 * test lets them go. A write first counts itself as begun, then waits for the gate, and only then
 * reaches the recording bus. One condition variable serves both the gate and waitForWrites(), so a
 * waiter checks its own predicate again after each wake-up.
 */
#include "support/gated_hid_bus.h"

#include <utility>

namespace fgx01 {

void GatedHidBus::setInterfaces(std::vector<HidInterfaceInfo> interfaces) {
  const std::lock_guard lock(mutex_);
  recorded_.interfaces = std::move(interfaces);
}

void GatedHidBus::setFailWrites(bool fail) {
  const std::lock_guard lock(mutex_);
  recorded_.failWrites = fail;
}

void GatedHidBus::closeGate() {
  const std::lock_guard lock(mutex_);
  gateOpen_ = false;
}

void GatedHidBus::openGate() {
  {
    const std::lock_guard lock(mutex_);
    gateOpen_ = true;
  }
  changed_.notify_all();
}

int GatedHidBus::writesBegun() const {
  const std::lock_guard lock(mutex_);
  return writesBegun_;
}

bool GatedHidBus::waitForWrites(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Failed writes count too, because the recording bus stores a write before it decides the
  // result.
  return changed_.wait_for(lock, limit, [&] { return recorded_.writes.size() >= count; });
}

std::vector<RecordingHidBus::Write> GatedHidBus::writes() const {
  const std::lock_guard lock(mutex_);
  return recorded_.writes;
}

std::vector<HidBus::Handle> GatedHidBus::closes() const {
  const std::lock_guard lock(mutex_);
  return recorded_.closes;
}

std::vector<HidInterfaceInfo> GatedHidBus::enumerate() {
  const std::lock_guard lock(mutex_);
  return recorded_.enumerate();
}

Result<HidBus::Handle> GatedHidBus::open(const std::string& path, HidAccess access) {
  const std::lock_guard lock(mutex_);
  return recorded_.open(path, access);
}

Result<std::size_t> GatedHidBus::write(Handle handle, const std::uint8_t* data,
                                       std::size_t length) {
  std::unique_lock lock(mutex_);
  ++writesBegun_;
  changed_.notify_all();
  // Waiting gives up the mutex, so the test can still enumerate, open handles and call openGate()
  // while this write is held.
  changed_.wait(lock, [this] { return gateOpen_; });
  Result<std::size_t> written = recorded_.write(handle, data, length);
  changed_.notify_all();
  return written;
}

std::size_t GatedHidBus::read(Handle handle, std::uint8_t* data, std::size_t length) {
  const std::lock_guard lock(mutex_);
  return recorded_.read(handle, data, length);
}

void GatedHidBus::close(Handle handle) {
  const std::lock_guard lock(mutex_);
  recorded_.close(handle);
}

}  // namespace fgx01
