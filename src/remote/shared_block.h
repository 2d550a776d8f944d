#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A named shared-memory block of 32-bit little-endian slots, shared with other programs of the
// same user. Only the owner's processes may open it: it is created with mode 0600, and a block of
// the same name that belongs to another user, or is smaller than asked for, is refused.
class SharedBlock {
 public:
  enum class Mode { OpenOrCreate, OpenExisting };

  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // name is the POSIX name with its leading "/". On failure returns nullptr and says why.
  static std::unique_ptr<SharedBlock> open(const std::string& name, std::size_t size, Mode mode,
                                           std::string& error);

  const std::string& name() const { return name_; }
  std::size_t size() const { return size_; }
  std::size_t slotCount() const { return size_ / 4; }
  // True when this process created the block rather than finding it.
  bool created() const { return created_; }

  // Slot access; another process may write at any time, so every access is one atomic 32-bit
  // load or store. Indexes outside the block read 0 and are not written.
  std::int32_t get(std::size_t slot) const;
  void set(std::size_t slot, std::int32_t value);
  // Zeroes every slot.
  void clear();

  // Removes the name, so that the next run starts with a fresh block; the mapping stays usable.
  void unlinkName();

  // An exclusive advisory lock on the block, held until this object goes (or the process ends,
  // however it ends). Tells one running program from two.
  bool tryLockExclusive();

 private:
  SharedBlock(std::string name, std::size_t size, std::int32_t* slots, int fd, bool created);

  std::string name_;
  std::size_t size_;
  std::int32_t* slots_;
  int fd_;
  bool created_;
};
