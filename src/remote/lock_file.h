#pragma once

#include <sys/types.h>

#include <string>

#include "core/result.h"
#include "core/safe_file.h"

namespace fgx01 {

// An exclusive flock on a private file of this user, taken without waiting. The lock files of
// the instances and the generators' claim files are both of this kind: the kernel drops the lock
// however the holder ends, so a file nobody holds tells of a run that is over.
struct LockFile {
  UniqueFd fd;           // open and locked, unless busy
  bool busy = false;     // another open file holds the lock
  bool created = false;  // made by this take
  dev_t device = 0;
  ino_t inode = 0;
};

// The lock on the file at path, which is created with mode 0600 when missing; busy when another
// program holds it. Refused with why ("PATH: is a symbolic link; remove it", ...) when what stands
// at the name is not a regular file of this user that only this user can reach.
Result<LockFile> takeLockFile(const std::string& path);

// The file at path opened for reading, when it is a regular file of this user and another open
// file holds an flock on it: the test takes a shared lock without waiting on a descriptor of its
// own and gives it back at once. Invalid otherwise.
UniqueFd openIfHeld(const std::string& path);

// Removes path if it still names the file the lock was taken on.
void removeLockFile(const std::string& path, const LockFile& lock);

}  // namespace fgx01
