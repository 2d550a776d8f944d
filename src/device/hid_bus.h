#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fgx01 {

// One HID interface present on the machine, as the bus lists it.
struct HidInterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

enum class HidAccess { Write, Read };

// What the link needs of a HID access layer: list the present interfaces, open a path for
// writing or reading (shared), and write or read one report synchronously. Handles are small
// non-negative numbers owned by the bus; kInvalidHandle stands for a failed open.
class HidBus {
 public:
  using Handle = int;
  static constexpr Handle kInvalidHandle = -1;

  struct OpenResult {
    Handle handle = kInvalidHandle;
    std::string error;  // why the open failed; empty on success
  };

  virtual ~HidBus() = default;

  virtual std::vector<HidInterfaceInfo> enumerate() = 0;
  virtual OpenResult open(const std::string& path, HidAccess access) = 0;
  // Writes the whole buffer as one report; returns the byte count written, 0 on failure.
  virtual std::size_t write(Handle handle, const std::uint8_t* data, std::size_t length) = 0;
  // Reads one report (report identifier first) into the buffer; returns the byte count read,
  // 0 on failure.
  virtual std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) = 0;
  virtual void close(Handle handle) = 0;
};

}  // namespace fgx01
