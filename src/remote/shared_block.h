#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace fgx01 {

// A block of 32-bit little-endian slots: a plain file of a fixed size in the user's own block
// folder (see remoteBlockFolder()), mapped shared, read and write, by the program and its
// clients.
//
// Only the owner may use it: a file is created with mode 0600, and a file that is not a regular
// file, is a symbolic link, belongs to another user or can be reached by the group or by others
// is refused with the reason.
//
// Another process of the user may shrink the file at any time, and touching a mapped page beyond
// the end of its file raises SIGBUS; so does the first touch of a page that a full file system
// cannot store. Every access is therefore checked: a process-wide SIGBUS handler puts private
// zero pages in place of the block's mapping (so the access completes), and after each access the
// size is looked at with fstat. The program's own blocks (OpenOrCreate) are then put back to their
// size with the slot values last seen, given their pages, mapped again, and the access repeated;
// while the file system has no room for a page, the access gets the values last seen and the next
// one tries again. A client's block (OpenExisting) just stops: it reads what it last saw and
// writes nothing, and whyStopped() says why.
//
// A cut that another process grows back between two accesses raises nothing. Where it emptied a
// whole page that this process had written, the page is a hole again (lseek SEEK_HOLE), and the
// program's block puts the values last seen back into it before the access.
//
// The program polls its blocks on threads of their own while the GUI thread may write too: every
// access runs with its check and repair under the block's mutex, so the slots last seen, the
// repair and the remapping are never seen half done by another thread.
class SharedBlock {
 public:
  enum class Mode { OpenOrCreate, OpenExisting };

  // The slot accesses inside batch(); indexes outside the block read 0 and are not written.
  class Slots {
   public:
    std::int32_t get(std::size_t slot);
    void set(std::size_t slot, std::int32_t value);
    // Writes 0 if the slot holds value, in one atomic step; whether it did (never when not live).
    bool takeIf(std::size_t slot, std::int32_t value);

   private:
    friend class SharedBlock;
    Slots(const SharedBlock& block, bool live) : block_(block), live_(live) {}
    // Writes value if the slot holds 0, in one atomic step: a client's write since stays.
    void putBack(std::size_t slot, std::int32_t value);
    void wrote(std::size_t slot);

    const SharedBlock& block_;
    bool live_;  // false: the values last seen, and writes go no further
    // Kept once the check passes: the values read, and the pages written.
    std::vector<std::pair<std::size_t, std::int32_t>> read_;
    std::vector<std::size_t> pagesWritten_;
  };

  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  // path is the block file. A failure says why, starting with the path; the reason is also
  // reported (area Remote).
  // OpenOrCreate also gives an existing file that is too small its size back (it is the
  // program's own block); OpenExisting refuses it.
  static Result<std::unique_ptr<SharedBlock>> open(const std::string& path, std::size_t size,
                                                   Mode mode);
  // A block in this process's memory alone (a memfd), for a run without remote control: it works
  // as a block in a file does, and nothing outside reaches it. why says what keeps the blocks out
  // of their folder; unreachableBecause() gives it back. A failure says why, as open() does.
  static Result<std::unique_ptr<SharedBlock>> inMemory(const std::string& name, std::size_t size,
                                                       const std::string& why);

  const std::string& path() const { return path_; }
  std::size_t size() const { return size_; }
  std::size_t slotCount() const { return size_ / 4; }
  // True when this process created the file rather than finding it.
  bool created() const { return created_; }
  // Empty for a block in a file; for a block in memory, why remote control is off.
  const std::string& unreachableBecause() const { return unreachableBecause_; }
  // False once a client's block has lost part of its file or could not get a page of it: it no
  // longer reaches the program. whyStopped() then says why ("<path>: <cause>").
  bool intact() const;
  std::string whyStopped() const;
  // How many times a shrunken file was put back (the program's blocks only).
  int repairs() const;

  // Slot access; another process may write at any time, so every access is one atomic 32-bit
  // load or store. Indexes outside the block read 0 and are not written.
  std::int32_t get(std::size_t slot) const;
  void set(std::size_t slot, std::int32_t value);
  // Zeroes every slot.
  void clear();
  // Slots::takeIf() with its own check: of two processes that take the same value from a slot,
  // only one gets it.
  bool takeIf(std::size_t slot, std::int32_t value);
  // Several accesses with one check after them all, for polls that touch many slots: the same as
  // get() and set() one by one, except that after a repair they are all repeated, so they must
  // come out the same when repeated. They run under the block's mutex: accesses must not call the
  // block itself.
  void batch(const std::function<void(Slots&)>& accesses);

  // Removes the file if the path still names it (a replaced file is left alone); the mapping
  // stays usable.
  void unlinkName();

 private:
  SharedBlock(std::string path, std::size_t size, std::int32_t* slots, int fd, bool created,
              bool repairs, dev_t device, ino_t inode);

  // True when the last access may have missed the file: its pages were lost or it is short now.
  bool damaged() const;
  // Puts the file back to its size with the values last seen, gives it its pages and maps it
  // again; false when this block may not or could not. Every outcome is reported (area Remote),
  // a file system without room once until it has room again.
  bool repair() const;
  // Gives the file's pages storage (fallocate), so that a touch no longer finds a full file
  // system; false, and reports it, when there is no room (or another cause) for them.
  bool allocatePages() const;
  // Marks the block as no longer intact and reports why; false.
  bool giveUp(const std::string& why) const;
  // Whole pages this process wrote that are holes now were cut away and grown back since: puts
  // the values last seen into their slots that read 0, and reports it.
  void restoreEmptiedPages(Slots& live) const;
  // Runs the accesses, checks, repairs and repeats them; with the values last seen once the
  // block is no longer intact or the repairs do not last.
  void access(const std::function<void(Slots&)>& accesses) const;

  std::string path_;
  std::size_t size_;
  std::int32_t* slots_;
  int fd_;
  bool created_;
  bool mayRepair_;
  dev_t device_;
  ino_t inode_;
  int guard_;  // this block's entry in the SIGBUS handler's table, or -1
  std::string unreachableBecause_;
  // Held by every access with its check and repair, and for everything below.
  mutable std::mutex mutex_;
  // The last value seen in every slot.
  mutable std::vector<std::int32_t> seen_;
  // The pages this process has written, which only a cut can turn into holes.
  mutable std::vector<bool> written_;
  mutable bool intact_ = true;
  mutable std::string whyStopped_;
  mutable int repairs_ = 0;
  // The file system had no room for a page; reported once until it has.
  mutable bool noRoom_ = false;
  // An access whose repairs did not last; reported once until one succeeds.
  mutable bool unreached_ = false;
};

}  // namespace fgx01
