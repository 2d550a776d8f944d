#include "remote/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/diagnostics.h"
#include "core/system_error_text.h"

namespace fgx01 {

namespace {

// The mapped ranges the SIGBUS handler may mend. A handler may only read what it finds here, so
// the table is fixed and every field is a lock-free atomic.
struct GuardedRange {
  std::atomic<bool> claimed{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> length{0};
  std::atomic<bool> lost{false};
};

constexpr int kGuardedRanges = 64;
GuardedRange guardedRanges[kGuardedRanges];
struct sigaction previousBusAction {};
std::once_flag handlerInstalled;

// A block's file was shrunk by another process and an access reached a page beyond its end.
// Private zero pages are put in place of the whole mapping (one mmap call, which is a plain
// system call on Linux), so the access completes when the handler returns; the block sees the
// lost flag after the access and mends itself outside the handler.
void onBusError(int number, siginfo_t* info, void* context) {
  static_cast<void>(context);
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedRange& range : guardedRanges) {
    const std::uintptr_t start = range.start.load(std::memory_order_acquire);
    const std::size_t length = range.length.load(std::memory_order_relaxed);
    if (start == 0 || address < start || address - start >= length) continue;
    void* zeros = ::mmap(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    range.lost.store(true, std::memory_order_relaxed);
    return;
  }
  // Not one of ours: the earlier action takes it. A fault repeats on return and meets that
  // action; a signal that was sent rather than raised by an access is sent again.
  ::sigaction(number, &previousBusAction, nullptr);
  if (info->si_code <= 0) ::raise(number);
}

void installBusHandler() {
  std::call_once(handlerInstalled, [] {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousBusAction);
  });
}

int guardRange(void* start, std::size_t length) {
  installBusHandler();
  for (int index = 0; index < kGuardedRanges; ++index) {
    GuardedRange& range = guardedRanges[index];
    if (range.claimed.exchange(true)) continue;
    range.lost.store(false);
    range.length.store(length);
    range.start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
    return index;
  }
  return -1;
}

void releaseRange(int index) {
  if (index < 0) return;
  guardedRanges[index].start.store(0, std::memory_order_release);
  guardedRanges[index].claimed.store(false);
}

std::size_t pageSize() {
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t mappedLength(std::size_t size) {
  return (size + pageSize() - 1) / pageSize() * pageSize();
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(mode & 0777));
  return text;
}

// Why a block cannot be had, starting with its file (or name); also reported.
Failure blockRefused(const std::string& block, const std::string& reason) {
  Failure failure{block + ": " + reason};
  reportFailure(DiagnosticArea::Remote, "block refused: " + failure.reason);
  return failure;
}

// Repeats are not expected: a few tries end even a client that shrinks the file in a loop.
constexpr int kAttempts = 4;

}  // namespace

SharedBlock::SharedBlock(std::string path, std::size_t size, std::int32_t* slots, int fd,
                         bool created, bool repairs, dev_t device, ino_t inode)
    : path_(std::move(path)),
      size_(size),
      slots_(slots),
      fd_(fd),
      created_(created),
      mayRepair_(repairs),
      device_(device),
      inode_(inode),
      guard_(guardRange(slots, mappedLength(size))),
      seen_(size / 4, 0),
      written_(mappedLength(size) / pageSize(), false) {
  // What the file holds now is what a mended file gets back.
  if (::pread(fd_, seen_.data(), seen_.size() * 4, 0) < 0) seen_.assign(seen_.size(), 0);
}

SharedBlock::~SharedBlock() {
  releaseRange(guard_);
  ::munmap(slots_, mappedLength(size_));
  ::close(fd_);
}

Result<std::unique_ptr<SharedBlock>> SharedBlock::open(const std::string& path, std::size_t size,
                                                       Mode mode) {
  const auto failure = [&path](const std::string& reason) { return blockRefused(path, reason); };
  // O_NONBLOCK: a FIFO in the block's place must not hang the open.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  int fd = -1;
  if (mode == Mode::OpenOrCreate) {
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
  } else {
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    if (errno == ELOOP) return failure("is a symbolic link; remove it");
    return failure(std::string("cannot be opened: ") + std::strerror(errno));
  }
  const auto refuse = [&](const std::string& reason) {
    if (created) ::unlink(path.c_str());
    ::close(fd);
    return failure(reason);
  };
  if (created && ::fchmod(fd, 0600) != 0) {
    return refuse(std::string("cannot be made private: ") + std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return refuse(std::string("cannot be examined: ") + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return refuse("is not a regular file; remove it");
  if (info.st_uid != ::geteuid()) {
    return refuse("belongs to another user (uid " + std::to_string(info.st_uid) + ")");
  }
  if ((info.st_mode & 077) != 0) {
    return refuse("can be reached by other users (mode " + octal(info.st_mode) +
                  "); remove it, or make it 0600 if it is yours");
  }
  if (static_cast<std::size_t>(info.st_size) < size) {
    if (mode == Mode::OpenExisting) {
      return refuse("has " + std::to_string(info.st_size) + " bytes, fewer than " +
                    std::to_string(size));
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      return refuse(std::string("cannot be sized: ") + std::strerror(errno));
    }
  }
  void* view = ::mmap(nullptr, mappedLength(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return refuse(std::string("cannot be mapped: ") + std::strerror(errno));
  std::unique_ptr<SharedBlock> block(new SharedBlock(path, size, static_cast<std::int32_t*>(view),
                                                     fd, created, mode == Mode::OpenOrCreate,
                                                     info.st_dev, info.st_ino));
  if (block->guard_ < 0) {
    if (created) ::unlink(path.c_str());
    return failure("too many blocks open in this process");
  }
  return block;
}

Result<std::unique_ptr<SharedBlock>> SharedBlock::inMemory(const std::string& name,
                                                           std::size_t size,
                                                           const std::string& why) {
  const std::string label = name + " (in memory)";
  const auto failure = [&label](const std::string& reason) { return blockRefused(label, reason); };
  const int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
  if (fd < 0) return failure("cannot be made: " + systemErrorText(errno));
  struct stat info {};
  void* view = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fstat(fd, &info) != 0 ||
      (view = ::mmap(nullptr, mappedLength(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) ==
          MAP_FAILED) {
    const int cause = errno;
    ::close(fd);
    return failure("cannot be made: " + systemErrorText(cause));
  }
  std::unique_ptr<SharedBlock> block(new SharedBlock(label, size, static_cast<std::int32_t*>(view),
                                                     fd, false, true, info.st_dev, info.st_ino));
  if (block->guard_ < 0) return failure("too many blocks open in this process");
  block->unreachableBecause_ = why;
  return block;
}

bool SharedBlock::damaged() const {
  if (guardedRanges[guard_].lost.load(std::memory_order_relaxed)) return true;
  struct stat info {};
  return ::fstat(fd_, &info) == 0 && static_cast<std::size_t>(info.st_size) < size_;
}

bool SharedBlock::giveUp(const std::string& why) const {
  intact_ = false;
  whyStopped_ = path_ + ": " + why;
  reportFailure(DiagnosticArea::Remote, whyStopped_ + "; the block is no longer used");
  return false;
}

bool SharedBlock::allocatePages() const {
  if (::fallocate(fd_, 0, 0, static_cast<off_t>(size_)) == 0) return true;
  const int cause = errno;
  // A file system that cannot allocate ahead leaves the repeat to tell.
  if (cause == EOPNOTSUPP) return true;
  const bool full = cause == ENOSPC || cause == EDQUOT || cause == ENOMEM;
  const std::string why =
      (full ? "no room for its pages in its folder: " : "its pages cannot be stored: ") +
      systemErrorText(cause);
  if (!mayRepair_) return giveUp(why);
  if (!noRoom_) {
    noRoom_ = true;
    reportFailure(DiagnosticArea::Remote, path_ + ": " + why + "; remote control waits until " +
                                              (full ? "there is room" : "they can be"));
  }
  return false;
}

bool SharedBlock::repair() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return giveUp("cannot be examined: " + systemErrorText(errno));
  const auto length = static_cast<std::size_t>(info.st_size);
  GuardedRange& range = guardedRanges[guard_];
  const bool lost = range.lost.load(std::memory_order_relaxed);
  if (length >= size_ && lost) {
    // Lost pages in a file of its full size: the file system could not store a page at its first
    // touch (a full tmpfs), or a cut was grown back before the check. Storage for every page now
    // names the first cause.
    if (!allocatePages()) return false;
    if (!mayRepair_) return giveUp("lost part of its file");
  }
  if (length < size_) {
    if (!mayRepair_) return giveUp("lost part of its file");
    if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
      return giveUp("shrunk and cannot be sized again: " + systemErrorText(errno));
    }
    // The lost part gets the values last seen, so nothing new appears where the file was cut.
    const std::size_t keep = length / 4 * 4;
    const char* from = reinterpret_cast<const char*>(seen_.data());
    for (std::size_t at = keep; at < size_;) {
      const ssize_t written = ::pwrite(fd_, from + at, size_ - at, static_cast<off_t>(at));
      if (written <= 0) {
        return giveUp("shrunk and cannot be written again: " +
                      systemErrorText(written < 0 ? errno : EIO));
      }
      at += static_cast<std::size_t>(written);
    }
    reportFailure(DiagnosticArea::Remote, path_ + " had shrunk to " + std::to_string(length) +
                                              " bytes; put back to " + std::to_string(size_) +
                                              " with the values last seen");
  }
  if (lost) {
    void* view =
        ::mmap(slots_, mappedLength(size_), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_, 0);
    if (view == MAP_FAILED) return giveUp("cannot be mapped again: " + systemErrorText(errno));
    range.lost.store(false, std::memory_order_relaxed);
  }
  ++repairs_;
  return true;
}

void SharedBlock::restoreEmptiedPages(Slots& live) const {
  bool emptied = false;
  for (std::size_t page = 0; page < written_.size(); ++page) {
    if (!written_[page]) continue;
    const auto start = static_cast<off_t>(page * pageSize());
    // Data, or beyond the end of a file cut short, which the access meets.
    if (::lseek(fd_, start, SEEK_HOLE) != start) continue;
    // Marked again by the writes below once they reach the file.
    written_[page] = false;
    emptied = true;
    const std::size_t end = std::min(slotCount(), (page + 1) * pageSize() / 4);
    for (std::size_t slot = page * pageSize() / 4; slot < end; ++slot) {
      if (seen_[slot] != 0) live.putBack(slot, seen_[slot]);
    }
  }
  if (emptied) {
    reportFailure(DiagnosticArea::Remote,
                  path_ +
                      " was cut and grown back since this process wrote it; the emptied "
                      "pages put back to the values last seen");
  }
}

bool SharedBlock::intact() const {
  const std::lock_guard lock(mutex_);
  return intact_;
}

std::string SharedBlock::whyStopped() const {
  const std::lock_guard lock(mutex_);
  return whyStopped_;
}

int SharedBlock::repairs() const {
  const std::lock_guard lock(mutex_);
  return repairs_;
}

std::int32_t SharedBlock::Slots::get(std::size_t slot) {
  if (slot >= block_.slotCount()) return 0;
  if (!live_) return block_.seen_[slot];
  const std::int32_t value = std::atomic_ref(block_.slots_[slot]).load(std::memory_order_relaxed);
  read_.emplace_back(slot, value);
  return value;
}

void SharedBlock::Slots::set(std::size_t slot, std::int32_t value) {
  if (slot >= block_.slotCount()) return;
  block_.seen_[slot] = value;
  if (!live_) return;
  std::atomic_ref(block_.slots_[slot]).store(value, std::memory_order_relaxed);
  wrote(slot);
}

bool SharedBlock::Slots::takeIf(std::size_t slot, std::int32_t value) {
  if (slot >= block_.slotCount() || !live_) return false;
  std::int32_t held = value;
  if (!std::atomic_ref(block_.slots_[slot])
           .compare_exchange_strong(held, 0, std::memory_order_acq_rel)) {
    read_.emplace_back(slot, held);
    return false;
  }
  block_.seen_[slot] = 0;
  wrote(slot);
  return true;
}

void SharedBlock::Slots::putBack(std::size_t slot, std::int32_t value) {
  std::int32_t held = 0;
  std::atomic_ref(block_.slots_[slot])
      .compare_exchange_strong(held, value, std::memory_order_relaxed);
  wrote(slot);
}

void SharedBlock::Slots::wrote(std::size_t slot) {
  const std::size_t page = slot * 4 / pageSize();
  if (pagesWritten_.empty() || pagesWritten_.back() != page) pagesWritten_.push_back(page);
}

void SharedBlock::access(const std::function<void(Slots&)>& accesses) const {
  const std::lock_guard lock(mutex_);
  bool mended = true;
  for (int attempt = 0; attempt < kAttempts && intact_ && mended; ++attempt) {
    Slots live(*this, true);
    if (mayRepair_) restoreEmptiedPages(live);
    accesses(live);
    if (!damaged()) {
      // Only what was read from the file itself counts as seen, never a lost page's zeros.
      for (const auto& [slot, value] : live.read_) seen_[slot] = value;
      for (const std::size_t page : live.pagesWritten_) written_[page] = true;
      if (noRoom_ || unreached_) {
        noRoom_ = false;
        unreached_ = false;
        reportFailure(DiagnosticArea::Remote, path_ + " is reached again");
      }
      return;
    }
    mended = repair();
  }
  if (intact_ && mended && !unreached_) {
    unreached_ = true;
    reportFailure(DiagnosticArea::Remote,
                  path_ + " lost its pages again after " + std::to_string(kAttempts) +
                      " repairs; the values last seen stand in until an access reaches it");
  }
  Slots seen(*this, false);
  accesses(seen);
}

bool SharedBlock::takeIf(std::size_t slot, std::int32_t value) {
  bool taken = false;
  // A repeat after a repair finds 0 (written, and what the repair puts back): the first counts.
  access([&](Slots& slots) { taken = slots.takeIf(slot, value) || taken; });
  return taken;
}

std::int32_t SharedBlock::get(std::size_t slot) const {
  std::int32_t value = 0;
  access([&](Slots& slots) { value = slots.get(slot); });
  return value;
}

void SharedBlock::set(std::size_t slot, std::int32_t value) {
  access([&](Slots& slots) { slots.set(slot, value); });
}

void SharedBlock::batch(const std::function<void(Slots&)>& accesses) {
  access(accesses);
}

void SharedBlock::clear() {
  for (std::size_t slot = 0; slot < slotCount(); ++slot) set(slot, 0);
}

void SharedBlock::unlinkName() {
  if (!unreachableBecause_.empty()) return;
  struct stat info {};
  if (::lstat(path_.c_str(), &info) != 0) return;
  if (info.st_dev == device_ && info.st_ino == inode_) ::unlink(path_.c_str());
}

}  // namespace fgx01
