#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace fgx01 {

namespace {

constexpr int kLinkHopLimit = 40;

FileProblem checkRegular(const struct stat& status, std::uint64_t maxBytes) {
  if (!S_ISREG(status.st_mode)) return FileProblem::notRegularFile();
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return FileProblem::tooLarge(maxBytes);
  return {};
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

}  // namespace

FileProblem FileProblem::system(int error) {
  FileProblem problem;
  problem.kind = Kind::System;
  problem.error = error != 0 ? error : EIO;
  return problem;
}

FileProblem FileProblem::notRegularFile() {
  FileProblem problem;
  problem.kind = Kind::NotRegularFile;
  return problem;
}

FileProblem FileProblem::tooLarge(std::uint64_t limit) {
  FileProblem problem;
  problem.kind = Kind::TooLarge;
  problem.limit = limit;
  return problem;
}

FileProblem FileProblem::otherOwner() {
  FileProblem problem;
  problem.kind = Kind::OtherOwner;
  return problem;
}

std::string FileProblem::reason() const {
  switch (kind) {
    case Kind::None:
      return {};
    case Kind::System:
      return std::generic_category().message(error);
    case Kind::NotRegularFile:
      return "Not a regular file";
    case Kind::TooLarge:
      if (limit % kMebibyte == 0) {
        return "File larger than " + std::to_string(limit / kMebibyte) + " MiB";
      }
      return "File larger than " + std::to_string(limit) + " bytes";
    case Kind::OtherOwner:
      return "Owned by another user";
  }
  return {};
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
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
  fd_ = -1;
}

UniqueFd openRegularFile(const std::string& path, std::uint64_t maxBytes, FileProblem& problem) {
  problem = {};
  // Checked before the open as well: opening some devices already does something.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    problem = FileProblem::system(errno);
    return {};
  }
  if ((problem = checkRegular(status, maxBytes))) return {};
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    problem = FileProblem::system(errno);
    return {};
  }
  // The path may have been replaced between the two looks; the open file is what counts.
  if (::fstat(fd.get(), &status) != 0) {
    problem = FileProblem::system(errno);
    return {};
  }
  if ((problem = checkRegular(status, maxBytes))) return {};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FileProblem readToEnd(int fd, std::uint64_t maxBytes, std::string& content) {
  const std::size_t start = content.size();
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FileProblem::system(errno);
    if (count == 0) return {};
    if (content.size() - start + static_cast<std::size_t>(count) > maxBytes) {
      return FileProblem::tooLarge(maxBytes);
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

FileProblem readRegularFile(const std::string& path, std::uint64_t maxBytes, std::string& content) {
  FileProblem problem;
  const UniqueFd fd = openRegularFile(path, maxBytes, problem);
  if (!fd) return problem;
  return readToEnd(fd.get(), maxBytes, content);
}

UniqueFd createOwnFile(const std::string& path, mode_t mode, FileProblem& problem) {
  problem = {};
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    if (status.st_uid != ::geteuid()) {
      problem = FileProblem::otherOwner();
      return {};
    }
    if (::unlink(path.c_str()) != 0) {
      problem = FileProblem::system(errno);
      return {};
    }
  } else if (errno != ENOENT) {
    problem = FileProblem::system(errno);
    return {};
  }
  // O_EXCL fails on anything that appeared meanwhile, a symbolic link included.
  UniqueFd fd(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
  if (!fd) problem = FileProblem::system(errno);
  return fd;
}

void removeIfStillThere(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return;
  if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) ::unlink(path.c_str());
}

FileProblem followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop <= kLinkHopLimit; ++hop) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      return errno == ENOENT ? FileProblem{} : FileProblem::system(errno);
    }
    if (!S_ISLNK(status.st_mode)) return {};
    if (hop == kLinkHopLimit) break;
    std::string link(4096, '\0');
    const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0) return FileProblem::system(errno);
    if (static_cast<std::size_t>(length) >= link.size()) return FileProblem::system(ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(length));
    target = link.starts_with('/') ? link : folderOf(target) + link;
  }
  return FileProblem::system(ELOOP);
}

}  // namespace fgx01
