#pragma once

#include <map>
#include <mutex>
#include <string>

#include "device/hid_bus.h"

namespace fgx01 {

// Stands in for a generator when the program runs with --virtual-device FILE: the one interface
// it lists matches the generator, and every report written is appended to the file, so a session
// can be checked byte for byte afterwards. Reading yields nothing. The file is created when it
// is missing; an existing one must be a regular file (a FIFO or device is refused, never waited
// on), so that a capture is always a file that can be read back.
//
// While a file named FILE.unplugged exists the generator is pulled out: it is not listed, does not
// open, and writes fail as on a removed device; removing that file plugs it in again. Writes and
// closes may run on another thread than listing and opening.
class CaptureFileBus : public HidBus {
 public:
  explicit CaptureFileBus(std::string filePath);

  // Opens (creating it if missing) and closes the capture file; when it cannot be used, the
  // reason as the opens give it ("cannot open PATH: Not a regular file"). For a check at
  // start-up, before any window exists.
  static Result<void> check(const std::string& filePath);
  ~CaptureFileBus() override;
  CaptureFileBus(const CaptureFileBus&) = delete;
  CaptureFileBus& operator=(const CaptureFileBus&) = delete;

  std::vector<HidInterfaceInfo> enumerate() override;
  Result<Handle> open(const std::string& path, HidAccess access) override;
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override;
  void close(Handle handle) override;
  // After a write on the handle failed while FILE.unplugged existed.
  bool pulledOut(Handle handle) override;

 private:
  struct OpenFile {
    int fd;
    HidAccess access;
    bool pulledOut = false;
  };

  bool unplugged() const;

  std::string filePath_;
  std::string unpluggedMarker_;
  std::mutex mutex_;  // guards files_ and nextHandle_
  std::map<Handle, OpenFile> files_;
  Handle nextHandle_ = 0;
};

}  // namespace fgx01
