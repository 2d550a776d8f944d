#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/other_user.h"

namespace fgx01 {

// The file's own status, not its link target's (zeroed when it does not exist).
inline struct stat statOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Whether the folder's file system tells holes from data (lseek SEEK_HOLE), which the program
// needs to see a cut that was grown back before it looked.
inline bool seesHoles(const std::string& folder) {
  const std::string path = folder + "/sparse";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool sparse = fd >= 0 && ::ftruncate(fd, 8192) == 0 && ::pwrite(fd, "x", 1, 4096) == 1 &&
                      ::lseek(fd, 0, SEEK_HOLE) == 0;
  if (fd >= 0) ::close(fd);
  ::unlink(path.c_str());
  return sparse;
}

// A folder of this test alone, mode 0700 like a runtime folder, removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    char pattern[] = "/tmp/fgx01-remote-test-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace fgx01
