#include "remote/remote_blocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "core/diagnostics.h"
#include "core/system_error_text.h"

namespace fgx01 {

namespace {

// What the folder rule found: the folder, or why not and whether the name is another user's.
struct FolderFound {
  Result<std::string> folder;
  bool foreign = false;
};

// A block folder must be the user's own, private and real: whoever can write into it can drive
// the generator, and whoever can put a link there can make the program write elsewhere.
FolderFound checkedFolder(const std::string& path) {
  const auto refuse = [&path](const std::string& why) {
    return FolderFound{.folder = Failure{path + ": " + why}};
  };
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return refuse(systemErrorText(errno));
  // Whatever another user put at the name, only that user or root can take it away.
  if (info.st_uid != ::geteuid()) {
    FolderFound found = refuse("belongs to another user (uid " + std::to_string(info.st_uid) + ")");
    found.foreign = true;
    return found;
  }
  if (S_ISLNK(info.st_mode)) return refuse("is a symbolic link, not a folder of its own");
  if (!S_ISDIR(info.st_mode)) return refuse("is not a folder");
  if ((info.st_mode & 0777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "0%03o", static_cast<unsigned>(info.st_mode & 0777));
    return refuse(std::string("has mode ") + mode + ", not 0700");
  }
  return FolderFound{.folder = path};
}

// The refusal with what the user can do about it added.
FolderFound withAdvice(FolderFound found, const char* advice) {
  if (!found.folder) found.folder = Failure{found.folder.reason() + " (" + advice + ")"};
  return found;
}

// remoteBlockFolder() without the report.
FolderFound findBlockFolder(const char* runtimeFolder, const std::string& fallbackBase) {
  if (runtimeFolder != nullptr && runtimeFolder[0] == '/') {
    return withAdvice(checkedFolder(runtimeFolder), "the folder XDG_RUNTIME_DIR names");
  }
  const std::string fallback = fallbackBase + "/fgx01-" + std::to_string(::geteuid());
  if (::mkdir(fallback.c_str(), 0700) == 0) {
    // The umask may have taken bits the owner needs.
    ::chmod(fallback.c_str(), 0700);
  } else if (errno != EEXIST) {
    return FolderFound{.folder =
                           Failure{fallback + ": cannot be created: " + systemErrorText(errno)}};
  }
  FolderFound found = checkedFolder(fallback);
  const char* const advice = found.foreign
                                 ? "XDG_RUNTIME_DIR is not set; only that user or root can remove "
                                   "it: set XDG_RUNTIME_DIR to a private folder of yours"
                                 : "XDG_RUNTIME_DIR is not set; remove it or set XDG_RUNTIME_DIR";
  return withAdvice(std::move(found), advice);
}

// Reports a folder refused.
void reportRefused(const FolderFound& found) {
  if (!found.folder) {
    reportFailure(DiagnosticArea::Remote, "block folder refused: " + found.folder.reason());
  }
}

}  // namespace

Result<std::string> remoteBlockFolder(const char* runtimeFolder, const std::string& fallbackBase) {
  FolderFound found = findBlockFolder(runtimeFolder, fallbackBase);
  reportRefused(found);
  return std::move(found.folder);
}

Result<std::string> remoteBlockFolder() {
  return remoteBlockFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::string remoteBlocksFailureText(const std::string& error) {
  return "Error creating memory mapped file\n" + error;
}

std::string RemoteBlocks::blockPath(const std::string& folder, const char* name,
                                    const std::string& suffix) {
  return folder + "/" + name + suffix;
}

std::string RemoteBlocks::lockPath(const std::string& folder, const std::string& suffix) {
  return folder + "/" + kLockName + suffix + ".lock";
}

std::optional<pid_t> RemoteBlocks::runningProgram(const std::string& folder,
                                                  const std::string& suffix) {
  const int fd = ::open(lockPath(folder, suffix).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  char text[24] = {};
  const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  if (length <= 0) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (pid <= 0 || end == text) return std::nullopt;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return std::nullopt;
  return static_cast<pid_t>(pid);
}

Result<std::unique_ptr<RemoteBlocks>> RemoteBlocks::open(const std::string& suffix) {
  return openFor(std::getenv("XDG_RUNTIME_DIR"), "/tmp", suffix);
}

Result<std::unique_ptr<RemoteBlocks>> RemoteBlocks::openFor(const char* runtimeFolder,
                                                            const std::string& fallbackBase,
                                                            const std::string& suffix) {
  const FolderFound found = findBlockFolder(runtimeFolder, fallbackBase);
  if (found.folder) return openIn(*found.folder, suffix);
  reportRefused(found);
  if (!found.foreign) return Failure{found.folder.reason()};
  // The user cannot mend this, and it must not cost the front panel: a run without remote
  // control, with blocks that nothing outside the process reaches.
  const std::string& why = found.folder.reason();
  std::unique_ptr<RemoteBlocks> blocks(new RemoteBlocks);
  RemoteBlocks& b = *blocks;
  for (const auto& [block, name, size] : {std::tuple{&b.generator_, kGeneratorName, kGeneratorSize},
                                          std::tuple{&b.scope_, kScopeName, kScopeSize},
                                          std::tuple{&b.mailbox_, kMailboxName, kMailboxSize}}) {
    Result<std::unique_ptr<SharedBlock>> made = SharedBlock::inMemory(name + suffix, size, why);
    if (!made) return Failure{made.reason()};
    *block = std::move(*made);
  }
  b.offBecause_ = why;
  b.blocksSuffix_ = suffix;
  reportFailure(DiagnosticArea::Remote, "remote control is off for this run: " + why);
  return blocks;
}

Result<std::unique_ptr<RemoteBlocks>> RemoteBlocks::openIn(const std::string& folder,
                                                           const std::string& suffix) {
  std::unique_ptr<RemoteBlocks> blocks(new RemoteBlocks);
  RemoteBlocks& b = *blocks;
  b.folder_ = folder;
  const auto lockFailed = [](const std::string& reason) {
    reportFailure(DiagnosticArea::Remote, "lock file refused: " + reason);
    return Failure{reason};
  };

  // The lock first: which instance this is, and whether the run before it did not end in order,
  // decides which blocks are used and what happens to them.
  for (int instance = 1; instance <= kInstances && !b.lock_.fd; ++instance) {
    const std::string instanceSuffix =
        instance == 1 ? suffix : suffix + "-" + std::to_string(instance);
    const std::string path = lockPath(folder, instanceSuffix);
    Result<LockFile> taken = takeLockFile(path);
    if (!taken) return lockFailed(taken.reason());
    if (taken->busy) continue;
    b.lock_ = std::move(*taken);
    b.lockPath_ = path;
    b.instance_ = instance;
    b.blocksSuffix_ = instanceSuffix;
  }
  if (!b.lock_.fd) {
    return lockFailed(lockPath(folder, suffix) + " to " +
                      lockPath(folder, suffix + "-" + std::to_string(kInstances)) + ": all held; " +
                      std::to_string(kInstances) +
                      " programs of this user run already, end one first");
  }
  // A start that fails part-way leaves nothing behind that it created itself; a lock file left
  // by an earlier run stays, so that its blocks are still cleared at the next start.
  const auto abandon = [&b](Failure failure) {
    for (const auto* block : {&b.generator_, &b.scope_}) {
      if (*block && (*block)->created()) (*block)->unlinkName();
    }
    if (b.lock_.created) b.removeLock();
    b.lock_.fd.reset();
    return failure;
  };
  char pid[24];
  const int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
  if (::ftruncate(b.lock_.fd.get(), 0) != 0 ||
      ::pwrite(b.lock_.fd.get(), pid, length, 0) != length) {
    return abandon(lockFailed(b.lockPath_ + ": cannot be written: " + systemErrorText(errno)));
  }

  for (const auto& [block, name, size] : {std::tuple{&b.generator_, kGeneratorName, kGeneratorSize},
                                          std::tuple{&b.scope_, kScopeName, kScopeSize},
                                          std::tuple{&b.mailbox_, kMailboxName, kMailboxSize}}) {
    Result<std::unique_ptr<SharedBlock>> opened = SharedBlock::open(
        blockPath(folder, name, b.blocksSuffix_), size, SharedBlock::Mode::OpenOrCreate);
    if (!opened) return abandon(Failure{opened.reason()});
    *block = std::move(*opened);
  }
  if (!b.lock_.created) {
    b.generator_->clear();
    b.scope_->clear();
    b.mailbox_->clear();
    b.leftoversCleared_ = true;
  }
  return blocks;
}

void RemoteBlocks::removeLock() {
  removeLockFile(lockPath_, lock_);
  lock_.fd.reset();
}

RemoteBlocks::~RemoteBlocks() {
  if (!firstInstance()) return;
  // Blocks before the lock file: a run killed in between leaves the evidence with nothing to
  // clear, never blocks without it.
  if (generator_) generator_->unlinkName();
  if (scope_) scope_->unlinkName();
  if (mailbox_) mailbox_->unlinkName();
  removeLock();
}

}  // namespace fgx01
