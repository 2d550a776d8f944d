#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid_bus.h"

namespace fgx01 {

// Stands in for generators when the program runs with --virtual-device FILE (given once per
// generator): each file is one interface that matches the generator, listed at the file's
// absolute name with the file's name, without its folder and its last extension, as serial
// number; every report written to it is appended to the file, so a session can be checked byte
// for byte afterwards. Reading yields nothing. A file is created when it is missing; an existing
// one must be a regular file (a FIFO or device is refused, never waited on), so that a capture is
// always a file that can be read back.
//
// While a file named FILE.unplugged exists, the generator of FILE is pulled out: it is not listed,
// does not open, and writes on its handles fail as on a removed device; removing that file plugs
// it in again. The other files' generators stay as they are. Writes and closes may run on another
// thread than listing and opening.
class CaptureFileBus : public HidBus {
 public:
  // A file named twice (by the same absolute name) is one generator.
  explicit CaptureFileBus(const std::vector<std::string>& filePaths);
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
  struct CaptureFile {
    std::string path;  // absolute
    std::string unpluggedMarker;
    std::string serialNumber;
    bool unplugged() const;
  };
  struct OpenFile {
    int fd;
    HidAccess access;
    const CaptureFile* file;
    bool pulledOut = false;
  };

  const CaptureFile* fileAt(const std::string& path) const;

  std::vector<CaptureFile> files_;  // fixed after construction
  std::mutex mutex_;                // guards open_ and nextHandle_
  std::map<Handle, OpenFile> open_;
  Handle nextHandle_ = 0;
};

}  // namespace fgx01
