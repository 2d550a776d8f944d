#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/hid_bus.h"

namespace fgx01 {

// A bus that pretends: it lists whatever interfaces a test puts in `interfaces`, hands out
// sequential handles, can be told to fail opens or writes, and records every call so a test can
// see what a link did with it.
class RecordingHidBus : public HidBus {
 public:
  struct Open {
    std::string path;
    HidAccess access;
    Handle handle;
  };
  struct Write {
    Handle handle;
    std::vector<std::uint8_t> bytes;
  };
  struct Read {
    Handle handle;
    std::size_t length;
  };

  std::vector<HidInterfaceInfo> interfaces;  // empty: no device present
  bool failWrites = false;                   // every write fails with writeFailure
  std::string writeFailure = "Input/output error";
  // What a read on an open handle copies into the caller's buffer (cut to the buffer's length);
  // the read returns the number of bytes copied.
  std::vector<std::uint8_t> readReport;
  // While set, whenWritten keeps its notices, as a generator whose writes stall would, until
  // releaseWrittenNotices().
  bool holdWrittenNotices = false;

  // Makes every open of path with access fail with the given error text.
  void failOpen(const std::string& path, HidAccess access, std::string error);

  int enumerateCalls = 0;
  std::vector<Open> opens;     // every open call that succeeded, in order
  std::vector<Write> writes;   // every write call, in order, failed ones included
  std::vector<Read> reads;     // every read call, in order
  std::vector<Handle> closes;  // every close call, in order

  // The path a handle was opened on, empty for a handle never handed out.
  std::string pathOf(Handle handle) const;
  // The handles opened and not closed yet.
  std::set<Handle> openHandles() const { return open_; }

  std::vector<HidInterfaceInfo> enumerate() override;
  Result<Handle> open(const std::string& path, HidAccess access) override;
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
  std::size_t read(Handle handle, std::uint8_t* data, std::size_t length) override;
  void close(Handle handle) override;
  void whenWritten(std::function<void()> done) override;
  void releaseWrittenNotices();

 private:
  std::vector<std::function<void()>> heldNotices_;
  std::map<std::pair<std::string, HidAccess>, std::string> openFailures_;
  std::set<Handle> open_;
  Handle nextHandle_ = 0;
};

}  // namespace fgx01
