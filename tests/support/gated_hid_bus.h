#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "support/recording_hid_bus.h"

namespace fgx01 {

// A recording bus that may be used from two threads (a writer thread writes while the test lists
// and opens) and whose writes can be held at a gate, as a device that stalls holds a write.
class GatedHidBus : public HidBus {
 public:
  void setInterfaces(std::vector<HidInterfaceInfo> interfaces);
  void setFailWrites(bool fail);
  // Writes wait at the gate while it is closed.
  void closeGate();
  void openGate();

  // Writes that have reached the bus, the one waiting at the gate included.
  int writesBegun() const;
  // Waits until count writes have been recorded; false when they did not come within limit.
  bool waitForWrites(std::size_t count, std::chrono::milliseconds limit) const;
  std::vector<RecordingHidBus::Write> writes() const;
  std::vector<Handle> closes() const;

  std::vector<HidInterfaceInfo> enumerate() override;
  Result<Handle> open(const std::string& path, HidAccess access) override;
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override;
  void close(Handle handle) override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  RecordingHidBus recorded_;
  bool gateOpen_ = true;
  int writesBegun_ = 0;
};

}  // namespace fgx01
