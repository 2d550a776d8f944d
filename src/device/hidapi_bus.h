#pragma once

#include <vector>

#include "device/hid_bus.h"

struct hid_device_;

namespace fgx01 {

// The real bus, through hidapi on hidraw. Keep one per process: hidapi's state is global. A failed
// hid_init or an empty device list is reported here (area Hid) with hidapi's reason.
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

 private:
  hid_device_* device(Handle handle) const;

  std::vector<hid_device_*> devices_;  // indexed by handle; nullptr marks a free slot
};

}  // namespace fgx01
