#include "remote/shared_block.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string describe(const std::string& what, const std::string& name) {
  return what + " " + name + ": " + std::strerror(errno);
}

}  // namespace

SharedBlock::SharedBlock(std::string name, std::size_t size, std::int32_t* slots, int fd,
                         bool created)
    : name_(std::move(name)), size_(size), slots_(slots), fd_(fd), created_(created) {}

SharedBlock::~SharedBlock() {
  ::munmap(slots_, size_);
  ::close(fd_);
}

std::unique_ptr<SharedBlock> SharedBlock::open(const std::string& name, std::size_t size, Mode mode,
                                               std::string& error) {
  bool created = false;
  int fd = -1;
  if (mode == Mode::OpenOrCreate) {
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  } else {
    fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) {
    error = describe("cannot open", name);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = describe("cannot examine", name);
    ::close(fd);
    return nullptr;
  }
  if (info.st_uid != ::geteuid()) {
    error = name + " belongs to another user";
    ::close(fd);
    return nullptr;
  }
  if (created && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    error = describe("cannot size", name);
    ::close(fd);
    ::shm_unlink(name.c_str());
    return nullptr;
  }
  if (!created && static_cast<std::size_t>(info.st_size) < size) {
    error = name + " is smaller than " + std::to_string(size) + " bytes";
    ::close(fd);
    return nullptr;
  }
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    error = describe("cannot map", name);
    ::close(fd);
    if (created) ::shm_unlink(name.c_str());
    return nullptr;
  }
  return std::unique_ptr<SharedBlock>(
      new SharedBlock(name, size, static_cast<std::int32_t*>(view), fd, created));
}

std::int32_t SharedBlock::get(std::size_t slot) const {
  if (slot >= slotCount()) return 0;
  return __atomic_load_n(slots_ + slot, __ATOMIC_RELAXED);
}

void SharedBlock::set(std::size_t slot, std::int32_t value) {
  if (slot >= slotCount()) return;
  __atomic_store_n(slots_ + slot, value, __ATOMIC_RELAXED);
}

void SharedBlock::clear() {
  for (std::size_t slot = 0; slot < slotCount(); ++slot) set(slot, 0);
}

void SharedBlock::unlinkName() {
  ::shm_unlink(name_.c_str());
}

bool SharedBlock::tryLockExclusive() {
  return ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}
