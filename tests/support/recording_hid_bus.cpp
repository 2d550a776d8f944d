/*
 * Plays a HID bus in memory: it notes each call in public lists and answers from settings the test
 * has made. open() hands out handles and puts them in the set of open ones, which write() and
 * read() consult and close() shrinks. Written notices run at once or are queued until released.
 */
#include "support/recording_hid_bus.h"

#include <algorithm>
#include <utility>

namespace fgx01 {

void RecordingHidBus::failOpen(const std::string& path, HidAccess access, std::string error) {
  openFailures_[{path, access}] = std::move(error);
}

std::string RecordingHidBus::pathOf(Handle handle) const {
  // Searches the record of opens, not the set of open handles, so a closed handle still gives its
  // path.
  const auto it = std::find_if(opens.begin(), opens.end(),
                               [handle](const Open& o) { return o.handle == handle; });
  return it == opens.end() ? std::string() : it->path;
}

std::vector<HidInterfaceInfo> RecordingHidBus::enumerate() {
  ++enumerateCalls;
  return interfaces;
}

Result<HidBus::Handle> RecordingHidBus::open(const std::string& path, HidAccess access) {
  const auto failure = openFailures_.find({path, access});
  if (failure != openFailures_.end()) return Failure{failure->second};
  const Handle handle = nextHandle_++;
  opens.push_back({path, access, handle});
  open_.insert(handle);
  return handle;
}

Result<std::size_t> RecordingHidBus::write(Handle handle, const std::uint8_t* data,
                                           std::size_t length) {
  // Recorded before the checks, so writes that fail are listed as well.
  writes.push_back({handle, std::vector<std::uint8_t>(data, data + length)});
  if (!open_.contains(handle)) return Failure{"handle not open"};
  if (failWrites) return Failure{writeFailure};
  return length;
}

std::size_t RecordingHidBus::read(Handle handle, std::uint8_t* data, std::size_t length) {
  reads.push_back({handle, length});
  if (!open_.contains(handle)) return 0;
  // A longer report is cut to the room offered: 8 bytes into room for 5 copies 5.
  const std::size_t count = std::min(length, readReport.size());
  std::copy_n(readReport.begin(), count, data);
  return count;
}

void RecordingHidBus::close(Handle handle) {
  closes.push_back(handle);
  open_.erase(handle);
}

void RecordingHidBus::whenWritten(std::function<void()> done) {
  if (holdWrittenNotices) {
    heldNotices_.push_back(std::move(done));
    return;
  }
  done();
}

void RecordingHidBus::releaseWrittenNotices() {
  holdWrittenNotices = false;
  // The queue is emptied before the first notice runs, so a notice that calls whenWritten() can't
  // disturb this loop.
  for (const std::function<void()>& done : std::exchange(heldNotices_, {})) done();
}

}  // namespace fgx01
