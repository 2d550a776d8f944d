#include "device/capture_file_bus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace fgx01 {

namespace {

// A relative name is taken against the folder current at the start: the file is opened again on
// every reconnect, and the same file must be meant then.
std::string absoluteName(const std::string& filePath) {
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::absolute(filePath, failed);
  return failed ? filePath : absolute.string();
}

// The file's name without its folder and its last extension: "/tmp/bench/A1.bin" is "A1", so that
// files named after the generators they stand for give those generators' serial numbers.
std::string serialNumberOf(const std::string& absolutePath) {
  return std::filesystem::path(absolutePath).stem().string();
}

}  // namespace

CaptureFileBus::CaptureFileBus(const std::vector<std::string>& filePaths) {
  for (const std::string& filePath : filePaths) {
    std::string path = absoluteName(filePath);
    if (fileAt(path) != nullptr) continue;
    std::string serialNumber = serialNumberOf(path);
    std::string marker = path + ".unplugged";
    files_.push_back(CaptureFile{std::move(path), std::move(marker), std::move(serialNumber)});
  }
}

CaptureFileBus::CaptureFileBus(std::string filePath)
    : CaptureFileBus(std::vector<std::string>{std::move(filePath)}) {}

bool CaptureFileBus::CaptureFile::unplugged() const {
  struct stat status {};
  return ::lstat(unpluggedMarker.c_str(), &status) == 0;
}

const CaptureFileBus::CaptureFile* CaptureFileBus::fileAt(const std::string& path) const {
  const auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const CaptureFile& file) { return file.path == path; });
  return it == files_.end() ? nullptr : &*it;
}

CaptureFileBus::~CaptureFileBus() {
  for (const auto& entry : open_) ::close(entry.second.fd);
}

std::vector<HidInterfaceInfo> CaptureFileBus::enumerate() {
  std::vector<HidInterfaceInfo> listed;
  for (const CaptureFile& file : files_) {
    if (!file.unplugged()) listed.push_back({file.path, 0xfedc, 0x0e01, file.serialNumber});
  }
  return listed;
}

namespace {

// The capture file open for appending, or why it cannot be. Only a regular file is kept. The
// type is looked at before the open, so that a device is not even opened, and again on the open
// file; the open never waits (on a FIFO without a reader it would block for good).
Result<int> openCaptureFile(const std::string& path) {
  const auto fail = [&](const char* reason) {
    return Failure{"cannot open " + path + ": " + reason};
  };
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return fail("Not a regular file");
  }
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return fail("Not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

Result<void> CaptureFileBus::check(const std::string& filePath) {
  const Result<int> fd = openCaptureFile(filePath);
  if (!fd) return Failure{fd.reason()};
  ::close(*fd);
  return {};
}

// The read side opens the file too, though nothing is ever read from it: a file that cannot be
// written then fails both opens, just as an inaccessible device node would. A path that is none of
// the files fails as a node whose device is gone.
Result<HidBus::Handle> CaptureFileBus::open(const std::string& path, HidAccess access) {
  const CaptureFile* const file = fileAt(path);
  if (file == nullptr || file->unplugged()) {
    return Failure{"cannot open " + path + ": " + std::strerror(ENODEV)};
  }
  const Result<int> fd = openCaptureFile(file->path);
  if (!fd) return Failure{fd.reason()};
  const std::lock_guard lock(mutex_);
  const Handle handle = nextHandle_++;
  open_.emplace(handle, OpenFile{*fd, access, file, false});
  return handle;
}

Result<std::size_t> CaptureFileBus::write(Handle handle, const std::uint8_t* data,
                                          std::size_t length) {
  const std::lock_guard lock(mutex_);
  const auto it = open_.find(handle);
  if (it == open_.end()) return Failure{"no open handle " + std::to_string(handle)};
  if (it->second.access != HidAccess::Write) return Failure{"handle opened for reading"};
  if (it->second.file->unplugged()) {
    it->second.pulledOut = true;
    return Failure{std::strerror(ENODEV)};
  }
  // Straight to the file, no buffering: a crash still leaves every report sent so far.
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(it->second.fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{std::strerror(errno)};
    if (n == 0) return Failure{"nothing written"};
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t CaptureFileBus::read(Handle, std::uint8_t*, std::size_t) {
  return 0;
}

bool CaptureFileBus::pulledOut(Handle handle) {
  const std::lock_guard lock(mutex_);
  const auto it = open_.find(handle);
  return it != open_.end() && it->second.pulledOut;
}

void CaptureFileBus::close(Handle handle) {
  const std::lock_guard lock(mutex_);
  const auto it = open_.find(handle);
  if (it == open_.end()) return;
  ::close(it->second.fd);
  open_.erase(it);
}

}  // namespace fgx01
