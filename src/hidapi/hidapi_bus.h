#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/hid_bus.h"

struct hid_device_;

namespace fgx01 {

// The real bus, through hidapi on hidraw. Keep one per process: hidapi's state is global. A failed
// hid_init is reported here (area Hid) with hidapi's reason, and so is an empty device list, once
// per reason: listing is polled, and the log needs only the changes.
//
// enumerate() and open() may run on one thread while write(), read() and close() run on another.
// A handle must not be closed while a write or read on it is running (the lock is not held across
// hidapi's write and read, which may block), and the bus is destroyed after both threads are done.
class HidapiBus : public HidBus {
 public:
  HidapiBus();
  ~HidapiBus() override;
  HidapiBus(const HidapiBus&) = delete;
  HidapiBus& operator=(const HidapiBus&) = delete;

  std::vector<HidInterfaceInfo> enumerate() override;
  Result<Handle> open(const std::string& path, HidAccess access) override;
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
  // Waits at most a second for a report so a silent device cannot hang the caller.
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override;
  void close(Handle handle) override;
  // After a write on the handle failed with ENODEV, hidraw's answer for a removed device.
  bool pulledOut(Handle handle) override;

 private:
  // The device behind a handle, nullptr for none; device() wants mutex_ held, lockedDevice() takes
  // it.
  hid_device_* lockedDevice(Handle handle) const;
  hid_device_* device(Handle handle) const;

  mutable std::mutex mutex_;           // guards the members below
  std::vector<hid_device_*> devices_;  // indexed by handle; nullptr marks a free slot
  std::set<Handle> pulledOut_;         // open handles whose device was removed
  std::string lastEmptyReason_;        // why the last list was empty; empty once one was not
};

}  // namespace fgx01
