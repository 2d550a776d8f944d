/*
 * Reads, creates and replaces files through POSIX calls, turning failed calls into FileProblem or
 * Failure values that carry a readable reason. Reading goes from openRegularFile(), which settles
 * type and size, to readToEnd(), which bounds the bytes that really arrive. A rewrite takes its
 * path from followLinks() and the old mode from readFileIfPresent(), then replaceFile() renames a
 * finished temporary file into place. removeLeftoverTemporaries() later recognises the names that
 * createTemporary() builds, so the two must agree on the pattern.
 */
#include "core/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "core/system_error_text.h"

namespace fgx01 {

namespace {

constexpr int kLinkHopLimit = 40;
constexpr std::string_view kTemporaryInfix = ".tmp";

Result<void, FileProblem> checkRegular(const struct stat& status, std::uint64_t maxBytes) {
  if (!S_ISREG(status.st_mode)) return FileProblem::notRegularFile();
  // A size equal to maxBytes still passes. This is a first answer, since the file can grow
  // afterwards; readToEnd() counts again.
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return FileProblem::tooLarge(maxBytes);
  return {};
}

// Keeps the slash, so that a relative link target can be appended directly: "/etc/a" gives
// "/etc/", "/a" gives "/", and a bare "a" gives an empty string.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// The folder to open for a file's folder: "." for a bare name.
std::string openableFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  return folder.empty() ? "." : folder;
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write() may take fewer bytes than offered, so the view shrinks by what was taken until nothing
// is left. Empty input succeeds without a call.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 ends the loop too, or it could spin without progress; errno is then not set by
    // the call.
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A new file next to path, so that the rename stays within one file system. Created with the
// usual 0666 less the umask rather than mkstemp's 0600.
int createTemporary(const std::string& path, std::string& temporaryPath) {
  // Shared by all threads of the process, so that two replacements running at once get different
  // names; the pid keeps processes apart.
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = path + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "-" +
                    std::to_string(serial++);
    const int fd =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try. On failure temporaryPath holds the last name
    // tried, which replaceFile() puts into its message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process id in the name of a temporary file made for `file` ("<file>.tmp<pid>-<n>"), or
// nullopt for every other name. A pid too large for any process counts as LLONG_MAX.
std::optional<long long> temporaryFilePid(std::string_view name, std::string_view file) {
  // Cuts the name from the front: for file "a.ini", "a.ini.tmp123-0" becomes ".tmp123-0", then
  // "123-0", whose digits before the dash give 123.
  if (!name.starts_with(file)) return std::nullopt;
  name.remove_prefix(file.size());
  if (!name.starts_with(kTemporaryInfix)) return std::nullopt;
  name.remove_prefix(kTemporaryInfix.size());
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !digits(name.substr(0, dash)) ||
      !digits(name.substr(dash + 1))) {
    return std::nullopt;
  }
  long long pid = 0;
  for (const char c : name.substr(0, dash)) {
    // Stops before pid * 10 + 9 could overflow. Once at LLONG_MAX the value stays there, since
    // that is above the threshold as well.
    pid = pid > (LLONG_MAX - 9) / 10 ? LLONG_MAX : pid * 10 + (c - '0');
  }
  return pid;
}

bool processRunning(long long pid) {
  // kill() takes 0 and negative numbers as process groups, and a value above INT_MAX would change
  // in the cast to pid_t.
  if (pid <= 0 || pid > INT_MAX) return false;
  if (pid == ::getpid()) return true;
  // Signal 0 delivers nothing and just tests for the process. EPERM means that it exists but
  // belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Makes the rename itself survive a power loss. The new content is already in place when this
// runs, so a folder that cannot be synced does not turn the write into a failure.
void syncFolderOf(const std::string& path) {
  const int fd = ::open(openableFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Which step of a replacement failed, on which file, and the system's reason.
Failure stepFailed(const char* step, const std::string& file, int error) {
  // An error of 0 becomes EIO, so that the message of a failed step never reads as a success.
  return Failure{std::string(step) + " " + file + ": " + std::strerror(error != 0 ? error : EIO)};
}

}  // namespace

FileProblem FileProblem::system(int error) {
  const int cause = error != 0 ? error : EIO;
  return FileProblem{Kind::System, cause, 0, systemErrorText(cause)};
}

FileProblem FileProblem::notRegularFile() {
  return FileProblem{Kind::NotRegularFile, 0, 0, "Not a regular file"};
}

FileProblem FileProblem::tooLarge(std::uint64_t limit) {
  // Whole mebibytes are shown as such: 16777216 gives "16 MiB", while 1000 gives "1000 bytes".
  const std::string size = limit % kMebibyte == 0 ? std::to_string(limit / kMebibyte) + " MiB"
                                                  : std::to_string(limit) + " bytes";
  return FileProblem{Kind::TooLarge, 0, limit, "File larger than " + size};
}

FileProblem FileProblem::otherOwner() {
  return FileProblem{Kind::OtherOwner, 0, 0, "Owned by another user"};
}

bool FileProblem::missing() const {
  return kind == Kind::System && error == ENOENT;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test, assigning an object to itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  return std::exchange(fd_, -1);
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the descriptor as gone, so that a second reset() or the destructor does not close a
  // number the system may have handed out again.
  fd_ = -1;
}

Result<UniqueFd, FileProblem> openRegularFile(const std::string& path, std::uint64_t maxBytes) {
  // Checked before the open as well: opening some devices already does something.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return FileProblem::system(errno);
  if (const auto regular = checkRegular(status, maxBytes); !regular) return regular.failure();
  // O_NONBLOCK keeps the open from waiting if a FIFO has taken the path since stat(). From here on
  // UniqueFd closes the file on every early return.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return FileProblem::system(errno);
  // The path may have been replaced between the two looks; the open file is what counts.
  if (::fstat(fd.get(), &status) != 0) return FileProblem::system(errno);
  if (const auto regular = checkRegular(status, maxBytes); !regular) return regular.failure();
  // The flag was needed for the open alone; callers get a descriptor with ordinary blocking reads.
  // A failure here is ignored.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Result<std::string, FileProblem> readToEnd(int fd, std::uint64_t maxBytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FileProblem::system(errno);
    if (count == 0) return content;
    // Tested before appending, so content never exceeds maxBytes; exactly maxBytes is accepted.
    if (content.size() + static_cast<std::size_t>(count) > maxBytes) {
      return FileProblem::tooLarge(maxBytes);
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

Result<std::string, FileProblem> readRegularFile(const std::string& path, std::uint64_t maxBytes) {
  const Result<UniqueFd, FileProblem> fd = openRegularFile(path, maxBytes);
  if (!fd) return fd.failure();
  return readToEnd(fd->get(), maxBytes);
}

Result<UniqueFd, FileProblem> createOwnFile(const std::string& path, mode_t mode) {
  struct stat status {};
  // lstat() looks at a link itself, so the link's owner is compared and the link is removed, not
  // its target.
  if (::lstat(path.c_str(), &status) == 0) {
    if (status.st_uid != ::geteuid()) return FileProblem::otherOwner();
    // A folder at the path ends here as well, because unlink() does not remove folders.
    if (::unlink(path.c_str()) != 0) return FileProblem::system(errno);
  } else if (errno != ENOENT) {
    return FileProblem::system(errno);
  }
  // O_EXCL fails on anything that appeared meanwhile, a symbolic link included.
  UniqueFd fd(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
  if (!fd) return FileProblem::system(errno);
  return fd;
}

void removeIfStillThere(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return;
  // Device and inode together identify a file; an inode number alone can recur on another file
  // system. A symbolic link to the open file does not match, as lstat() reports the link's own
  // inode.
  if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) ::unlink(path.c_str());
}

Result<std::string, FileProblem> followLinks(const std::string& path) {
  std::string target = path;
  // The extra round examines what the 40th link led to: a file or a free name is returned, a 41st
  // link ends in ELOOP.
  for (int hop = 0; hop <= kLinkHopLimit; ++hop) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      if (errno == ENOENT) return target;
      return FileProblem::system(errno);
    }
    if (!S_ISLNK(status.st_mode)) return target;
    if (hop == kLinkHopLimit) break;
    std::string link(4096, '\0');
    const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0) return FileProblem::system(errno);
    // readlink() cuts a long target without an error, so a full buffer cannot be told from a
    // truncated one.
    if (static_cast<std::size_t>(length) >= link.size()) return FileProblem::system(ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(length));
    // With target "/etc/a", the link "b" leads to "/etc/b" and "/srv/b" replaces the whole path.
    target = link.starts_with('/') ? link : folderOf(target) + link;
  }
  return FileProblem::system(ELOOP);
}

Result<FileContent> readFileIfPresent(const std::string& path, std::uint64_t maxBytes) {
  const Result<UniqueFd, FileProblem> fd = openRegularFile(path, maxBytes);
  if (!fd) {
    if (fd.failure().missing()) return FileContent{};
    return Failure{fd.reason()};
  }
  FileContent file;
  file.exists = true;
  struct stat status {};
  // Asked of the open descriptor, so that mode and bytes come from the same file even if the path
  // is replaced meanwhile.
  if (::fstat(fd->get(), &status) != 0) return Failure{FileProblem::system(errno).reason};
  // Drops the file type bits and keeps the permissions with set-user-ID, set-group-ID and sticky,
  // as fchmod() takes them.
  file.mode = status.st_mode & 07777;
  Result<std::string, FileProblem> bytes = readToEnd(fd->get(), maxBytes);
  if (!bytes) return Failure{bytes.reason()};
  file.bytes = std::move(*bytes);
  return file;
}

Result<void> replaceFile(const std::string& path, const FileContent& old, std::string_view bytes) {
  if (old.exists && ::access(path.c_str(), W_OK) != 0) {
    return stepFailed("may not write", path, errno);
  }
  std::string temporaryPath;
  const int fd = createTemporary(path, temporaryPath);
  if (fd < 0) return stepFailed("cannot create the temporary file", temporaryPath, errno);
  std::optional<Failure> failure;
  // writeAll() can fail without setting errno; the 0 then becomes EIO in stepFailed() instead of
  // some earlier call's error.
  errno = 0;
  // Done before any content is written, so that the bytes of a private file never lie under wider
  // permissions. fchmod() is not subject to the umask.
  if (old.exists && ::fchmod(fd, old.mode) != 0) {
    failure = stepFailed("cannot give the old file's mode to", temporaryPath, errno);
  } else if (!writeAll(fd, bytes)) {
    failure = stepFailed("cannot write", temporaryPath, errno);
  } else if (::fsync(fd) != 0) {
    failure = stepFailed("cannot fsync", temporaryPath, errno);
  }
  // Closed whether or not a step failed, and checked because a delayed write error can surface
  // here. The first failure is the one reported.
  if (::close(fd) != 0 && !failure) failure = stepFailed("cannot close", temporaryPath, errno);
  // Must come after fsync(): otherwise a power loss could leave the new name on incomplete
  // content.
  if (!failure && ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
    failure = stepFailed(("cannot rename " + temporaryPath + " to").c_str(), path, errno);
  }
  if (failure) {
    ::unlink(temporaryPath.c_str());
    return *failure;
  }
  syncFolderOf(path);
  return {};
}

void removeLeftoverTemporaries(const std::string& file) {
  DIR* const folder = ::opendir(openableFolderOf(file).c_str());
  if (folder == nullptr) return;
  const std::string name = nameOf(file);
  // Names are collected first and removed after the loop, because changing a folder during
  // readdir() leaves open which entries it still returns.
  std::vector<std::string> leftovers;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    const std::optional<long long> pid = temporaryFilePid(entry->d_name, name);
    if (!pid) continue;
    struct stat status {};
    // Looked up relative to the open folder, as is the removal below, so both act on the same
    // folder even if its path changes.
    if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
    // The age test covers a pid that has since passed to an unrelated process, which would
    // otherwise keep the file forever.
    if (now - status.st_mtime > kLeftoverTemporaryAgeSeconds || !processRunning(*pid)) {
      leftovers.emplace_back(entry->d_name);
    }
  }
  for (const std::string& leftover : leftovers) ::unlinkat(::dirfd(folder), leftover.c_str(), 0);
  ::closedir(folder);
}

}  // namespace fgx01
