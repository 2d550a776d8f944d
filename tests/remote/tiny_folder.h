#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace fgx01 {

// Runs body in a child process that sees a tmpfs of `bytes` mounted on folder (mode 0700), in a
// mount namespace of its own, so nothing outlives the child; root needs no user namespace, anyone
// else gets one where the kernel allows it. Returns what body returned, or nullopt when no such
// file system could be made here.
inline std::optional<std::string> inTinyFolder(const std::string& folder, std::size_t bytes,
                                               const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipe[0]);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Both numbers the same inside, so that the files made are this user's by every check.
    const auto write = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool done =
          fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return done;
    };
    if (uid != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
          !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
          !write("/proc/self/setgroups", "deny") ||
          !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        ::_exit(2);
      }
    } else if (::unshare(CLONE_NEWNS) != 0) {
      ::_exit(2);
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(2);
    }
    const std::string text = body();
    const bool sent =
        ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "the child died";
  if (WEXITSTATUS(status) == 2) return std::nullopt;
  return text;
}

// Fills the folder's file system until no page is left, with the file "filler"; its length.
inline off_t fillUp(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  const std::string page(4096, 'x');
  off_t length = 0;
  ssize_t written = 0;
  while ((written = ::write(fd, page.data(), page.size())) > 0) length += written;
  ::close(fd);
  return length;
}

}  // namespace fgx01
