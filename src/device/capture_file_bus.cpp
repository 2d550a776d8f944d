#include "device/capture_file_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

CaptureFileBus::CaptureFileBus(std::string filePath) : filePath_(std::move(filePath)) {}

CaptureFileBus::~CaptureFileBus() {
  for (const auto& entry : files_) ::close(entry.second.fd);
}

std::vector<HidInterfaceInfo> CaptureFileBus::enumerate() {
  return {HidInterfaceInfo{filePath_, 0xfedc, 0x0e01}};
}

// The read side opens the file too, though nothing is ever read from it: a file that cannot be
// written then fails both opens, just as an inaccessible device node would.
HidBus::OpenResult CaptureFileBus::open(const std::string& path, HidAccess access) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return {kInvalidHandle, "cannot open " + path + ": " + std::strerror(errno)};
  const Handle handle = nextHandle_++;
  files_.emplace(handle, OpenFile{fd, access});
  return {handle, {}};
}

std::size_t CaptureFileBus::write(Handle handle, const std::uint8_t* data, std::size_t length) {
  const auto it = files_.find(handle);
  if (it == files_.end() || it->second.access != HidAccess::Write) return 0;
  // Straight to the file, no buffering: a crash still leaves every report sent so far.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(it->second.fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t CaptureFileBus::read(Handle, std::uint8_t*, std::size_t) {
  return 0;
}

void CaptureFileBus::close(Handle handle) {
  const auto it = files_.find(handle);
  if (it == files_.end()) return;
  ::close(it->second.fd);
  files_.erase(it);
}
