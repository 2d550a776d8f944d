#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "remote/lock_file.h"
#include "remote/shared_block.h"

namespace fgx01 {

// The folder of the remote-control blocks, by the one rule the program, fgx01ctl and the Python
// client share:
//   - $XDG_RUNTIME_DIR when it is set to an absolute path (a relative one counts as not set);
//   - otherwise /tmp/fgx01-<uid>, created with mode 0700 when it does not exist.
// Either folder must be a folder (not a symbolic link) of the effective user with mode 0700;
// anything else is refused with the reason, since the blocks drive the generator. Every reason
// given by the functions below is also reported (area Remote).
//
// Whatever stands at the name and belongs to another user is refused too, but costs the program
// only its remote control (RemoteBlocks::open): the user cannot remove it from the sticky /tmp.
Result<std::string> remoteBlockFolder();
// The same rule with the environment variable's value and the base of the fallback given.
Result<std::string> remoteBlockFolder(const char* runtimeFolder, const std::string& fallbackBase);

// The box text when the blocks cannot be opened: the first line as ever, then the file and why.
std::string remoteBlocksFailureText(const std::string& error);

// The three blocks of the remote-control interface, for the whole run.
//
// Each running program of this user is an instance with blocks of its own, so that a command
// reaches one program only: it takes the lowest instance n (1 to kInstances) whose lock file
// nobody holds, with an exclusive flock and its pid in it. Instance 1 has the documented names,
// "fgx01.lock" and "FGX200Data" and so on, so that every peer written for one generator works
// unchanged with it; instance n >= 2 appends "-n" to every name ("fgx01-2.lock", "FGX200Data-2").
// A program removes its blocks and then its lock file when it ends in order.
//
// A command left in a block by a run that did not end in order must not replay at the next
// start. A lock file found at start that nobody holds was left by such a run (the kernel drops
// the lock however a process ends): the blocks of that instance are cleared. Blocks found without
// a lock file were prepared by a client and are used as they are.
class RemoteBlocks {
 public:
  static constexpr const char* kGeneratorName = "FGX200Data";
  static constexpr const char* kScopeName = "ShareDSOData";
  static constexpr const char* kMailboxName = "MXS200Data";
  static constexpr const char* kLockName = "fgx01";
  static constexpr std::size_t kGeneratorSize = 1000;
  static constexpr std::size_t kScopeSize = 40000;
  static constexpr std::size_t kMailboxSize = 400;
  static constexpr int kInstances = 16;

  // Opens or creates the blocks of the first free instance in the folder found by
  // remoteBlockFolder(), or says why none can be had. The suffix is appended to every name in
  // front of the instance's part; tests use it to stay apart from a running program. When the
  // folder (or what stands at its name) belongs to another user, the blocks are made in memory
  // instead (see offBecause()).
  static Result<std::unique_ptr<RemoteBlocks>> open(const std::string& suffix);
  // The same with the value of XDG_RUNTIME_DIR (nullptr: not set) and the fallback's base given.
  static Result<std::unique_ptr<RemoteBlocks>> openFor(const char* runtimeFolder,
                                                       const std::string& fallbackBase,
                                                       const std::string& suffix);
  // The same in a given folder, which the caller has checked.
  static Result<std::unique_ptr<RemoteBlocks>> openIn(const std::string& folder,
                                                      const std::string& suffix);
  ~RemoteBlocks();

  // The file of a block, or of the lock ("<folder>/fgx01<suffix>.lock"); the suffix is the full
  // one, blocksSuffix() of the instance.
  static std::string blockPath(const std::string& folder, const char* name,
                               const std::string& suffix = "");
  static std::string lockPath(const std::string& folder, const std::string& suffix = "");
  // The pid written in the lock file, when there is one and that process exists.
  static std::optional<pid_t> runningProgram(const std::string& folder,
                                             const std::string& suffix = "");

  SharedBlock& FGX200Data() { return *generator_; }
  SharedBlock& ShareDSOData() { return *scope_; }
  SharedBlock& MXS200Data() { return *mailbox_; }
  // True when this program holds its instance's lock file: always, unless the blocks are in
  // memory.
  bool firstInstance() const { return static_cast<bool>(lock_.fd); }
  // True when the blocks were cleared because a run before had not ended in order.
  bool leftoversCleared() const { return leftoversCleared_; }
  // Empty when the blocks are in their folder. Otherwise the folder's refusal: the blocks are in
  // this process's memory, so the pollers run and no other program reaches them.
  const std::string& offBecause() const { return offBecause_; }
  // Which of the programs of this user this one is: 1 for the one with the documented names.
  int instance() const { return instance_; }
  // What is appended to the block and lock names: the suffix given, then "-n" for instance
  // n >= 2; "" for the first instance of a program run without a suffix.
  const std::string& blocksSuffix() const { return blocksSuffix_; }
  // The folder the blocks and claim files are in; empty when the blocks are in memory.
  const std::string& folder() const { return folder_; }

 private:
  RemoteBlocks() = default;
  void removeLock();

  std::unique_ptr<SharedBlock> generator_;
  std::unique_ptr<SharedBlock> scope_;
  std::unique_ptr<SharedBlock> mailbox_;
  std::string lockPath_;
  LockFile lock_;  // invalid for blocks in memory
  bool leftoversCleared_ = false;
  std::string offBecause_;
  int instance_ = 1;
  std::string blocksSuffix_;
  std::string folder_;
};

}  // namespace fgx01
