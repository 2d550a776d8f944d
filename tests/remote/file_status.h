#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

}  // namespace fgx01
