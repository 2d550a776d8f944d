/*
 * Takes, probes and removes flock-based lock files by name. A lock belongs to the opened file, not
 * to its name, so takeLockFile compares the device and inode behind its descriptor with those at
 * the name after locking, and removeLockFile compares the recorded pair again before it unlinks.
 * openIfHeld only probes and keeps no lock.
 */
#include "remote/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system_error_text.h"

namespace fgx01 {

namespace {

// O_NONBLOCK keeps a read-only open from hanging on a FIFO at the name, so the type check gets to
// refuse it; O_CLOEXEC keeps a program started by exec from inheriting the descriptor and with it
// the lock.
constexpr int kLockOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool privateFileOfMine(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

Result<LockFile> takeLockFile(const std::string& path) {
  const auto refuse = [&path](const std::string& why) { return Failure{path + ": " + why}; };
  // A program ending in order removes its lock file; each turn below that finds it gone meanwhile
  // tries again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    LockFile lock;
    lock.created = true;
    lock.fd = UniqueFd(::open(path.c_str(), O_RDWR | kLockOpenFlags | O_CREAT | O_EXCL, 0600));
    if (!lock.fd && errno == EEXIST) {
      lock.created = false;
      lock.fd = UniqueFd(::open(path.c_str(), O_RDWR | kLockOpenFlags));
      if (!lock.fd && errno == ENOENT) continue;
    }
    if (!lock.fd) {
      return refuse(errno == ELOOP ? std::string("is a symbolic link; remove it")
                                   : "cannot be opened: " + systemErrorText(errno));
    }
    struct stat info {};
    if (::fstat(lock.fd.get(), &info) != 0 || !privateFileOfMine(info)) {
      if (lock.created) ::unlink(path.c_str());
      return refuse("is not a private file of this user; remove it");
    }
    if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        LockFile busy;
        busy.busy = true;
        return busy;
      }
      return refuse("cannot be locked: " + systemErrorText(errno));
    }
    // Between the open and the flock the former holder may have unlinked the file. A lock on that
    // nameless inode would not exclude a program that creates the name anew, so the turn starts
    // over.
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != info.st_dev ||
        now.st_ino != info.st_ino) {
      continue;
    }
    lock.device = info.st_dev;
    lock.inode = info.st_ino;
    return lock;
  }
  return refuse("was removed or replaced each time it was locked");
}

UniqueFd openIfHeld(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | kLockOpenFlags));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !privateFileOfMine(info)) return {};
  // A shared lock conflicts with a holder's exclusive one but not with another probe's, so two
  // probes do not take each other for a holder.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd.get(), LOCK_UN);
    return {};
  }
  if (errno != EWOULDBLOCK) return {};
  return fd;
}

void removeLockFile(const std::string& path, const LockFile& lock) {
  struct stat info {};
  if (lock.fd && ::lstat(path.c_str(), &info) == 0 && info.st_dev == lock.device &&
      info.st_ino == lock.inode) {
    ::unlink(path.c_str());
  }
}

}  // namespace fgx01
