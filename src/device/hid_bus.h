#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace fgx01 {

// One HID interface present on the machine, as the bus lists it.
struct HidInterfaceInfo {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // The USB serial number, UTF-8; empty when the interface has none.
  std::string serialNumber = {};
};

enum class HidAccess { Write, Read };

// What the link needs of a HID access layer: list the present interfaces, open a path for
// writing or reading (shared), and write or read one report synchronously. Handles are small
// non-negative numbers owned by the bus; kInvalidHandle stands for no handle. A failed open or
// write comes back with its reason; the link reports it.
class HidBus {
 public:
  using Handle = int;
  static constexpr Handle kInvalidHandle = -1;

  virtual ~HidBus() = default;

  virtual std::vector<HidInterfaceInfo> enumerate() = 0;
  // The handle, or why the path did not open ("cannot open PATH: reason").
  virtual Result<Handle> open(const std::string& path, HidAccess access) = 0;
  // Writes the whole buffer as one report; returns the byte count written, or the system's reason
  // for the failure.
  virtual Result<std::size_t> write(Handle handle, const std::uint8_t* data,
                                    std::size_t length) = 0;
  // Reads one report (report identifier first) into the buffer; returns the byte count read,
  // 0 on failure.
  virtual std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) = 0;
  virtual void close(Handle handle) = 0;
  // Whether a write on the handle failed because its interface was pulled out. The interface may
  // be back at the same path before anyone lists the bus, so a listing cannot tell; a hidraw
  // handle stays dead then, and the generator has started afresh.
  virtual bool pulledOut(Handle /*handle*/) { return false; }
  // Runs done once every write given so far has reached the device (at once for a bus that
  // writes before write() returns), on the caller's thread.
  virtual void whenWritten(std::function<void()> done) { done(); }
};

}  // namespace fgx01
