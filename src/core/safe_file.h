#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace fgx01 {

// Files named by the user or found in folders that others may write to. A FIFO, a device or a
// folder is refused before anything is read from it, a regular file is read only up to a bound,
// and a file this program creates for itself never follows a symbolic link. Plain POSIX, no Qt.

inline constexpr std::uint64_t kMebibyte = 1024 * 1024;

// Why a file cannot be used: the kind, for callers that treat causes apart (a missing file is no
// failure for some), and the reason as a box shows it: the system's text, "Not a regular file",
// "File larger than 16 MiB" or "Owned by another user".
struct FileProblem {
  enum class Kind {
    System,          // a call failed; `error` holds its errno
    NotRegularFile,  // a FIFO, device, socket or folder
    TooLarge,        // more than `limit` bytes
    OtherOwner,      // belongs to another user, so it is neither written nor removed
  };
  Kind kind = Kind::System;
  int error = 0;
  std::uint64_t limit = 0;
  std::string reason;

  // The only makers of a problem, each writing its reason.
  static FileProblem system(int error);
  static FileProblem notRegularFile();
  static FileProblem tooLarge(std::uint64_t limit);
  static FileProblem otherOwner();

  // A call failed because nothing is at the path.
  bool missing() const;
};

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Opens an existing file for reading, following symbolic links. Only a regular file of at most
// maxBytes is kept: the type is checked before the open and again on the open file, and the open
// itself never waits (a FIFO without a writer would block it for good).
Result<UniqueFd, FileProblem> openRegularFile(const std::string& path, std::uint64_t maxBytes);

// What is left of fd. More than maxBytes in all is TooLarge, so a file that grows while it is read
// cannot flood the program either.
Result<std::string, FileProblem> readToEnd(int fd, std::uint64_t maxBytes);

// openRegularFile() and readToEnd() together.
Result<std::string, FileProblem> readRegularFile(const std::string& path, std::uint64_t maxBytes);

// A new, empty file of the user's own at path, open for reading and writing with the given mode.
// A file, link or FIFO of the user's already there is removed first, one of another user is
// refused, and the new file is created exclusively, so that no symbolic link is followed and no
// other file, however linked, is ever opened.
Result<UniqueFd, FileProblem> createOwnFile(const std::string& path, mode_t mode);

// Removes path if it still names the file open as fd (not whatever may have replaced it).
void removeIfStillThere(const std::string& path, int fd);

// Where path leads: as long as its last component is a symbolic link, it is replaced by the
// link's target (a relative target taken from the link's folder), up to 40 links. A path that
// does not exist, such as the target of a dangling link, is where a writer would create the file
// and is returned as it is.
Result<std::string, FileProblem> followLinks(const std::string& path);

// A file read before it is replaced: what it held and its permission bits.
struct FileContent {
  bool exists = false;  // false for a missing file, which counts as empty
  mode_t mode = 0;
  std::string bytes;
};

// The regular file at path, up to maxBytes, like openRegularFile(). A missing file gives an
// empty FileContent; anything else that cannot be read fails with the reason, so that a writer
// never replaces what it could not read.
Result<FileContent> readFileIfPresent(const std::string& path, std::uint64_t maxBytes);

// Replaces the file at path (no symbolic link: pass followLinks()'s target), which held `old`
// when it was read, by bytes in a single rename: they go to "<path>.tmp<pid>-<n>" beside it, are
// fsynced and renamed over it, and the folder is fsynced. An existing file keeps its permission
// bits and must be writable, since the rename would get past a read-only file that its user
// meant to keep; a new one gets 0666 less the umask. A failure leaves the old file as it was and
// removes the temporary file; its reason names the step (the temporary file, writing, fsync, the
// rename) and the file, with the system's text.
Result<void> replaceFile(const std::string& path, const FileContent& old, std::string_view bytes);

// A temporary file of a replacement that never finished is removed once its process has ended,
// or once it is this old whatever its process.
inline constexpr long kLeftoverTemporaryAgeSeconds = 10 * 60;

// Removes the temporary files of replacements of `file` that were killed before their rename:
// regular files of the user's own named exactly "<file>.tmp<pid>-<n>" in the file's folder, whose
// process has ended or that are older than kLeftoverTemporaryAgeSeconds. Nothing else in the
// folder is touched.
void removeLeftoverTemporaries(const std::string& file);

}  // namespace fgx01
