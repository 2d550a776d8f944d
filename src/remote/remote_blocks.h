#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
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
// A command left in a block by a run that did not end in order must not replay at the next start.
// So the first running program holds an exclusive flock on the lock file "fgx01.lock" in the
// block folder, with its pid in it, and removes the blocks and then the lock file when it ends in
// order. A lock file found at start that nobody holds was left by a program that did not end in
// order (the kernel drops the lock however a process ends): its blocks are cleared. Blocks found
// without a lock file were prepared by a client and are used as they are. A second program
// started while one runs shares the blocks, clears nothing and removes nothing.
class RemoteBlocks {
 public:
  static constexpr const char* kGeneratorName = "FGX200Data";
  static constexpr const char* kScopeName = "ShareDSOData";
  static constexpr const char* kMailboxName = "MXS200Data";
  static constexpr const char* kLockName = "fgx01";
  static constexpr std::size_t kGeneratorSize = 1000;
  static constexpr std::size_t kScopeSize = 40000;
  static constexpr std::size_t kMailboxSize = 400;

  // Opens or creates the blocks in the folder found by remoteBlockFolder(), or says why one
  // cannot be had. The suffix is appended to every name; tests use it to stay apart from
  // a running program. When the folder (or what stands at its name) belongs to another user, the
  // blocks are made in memory instead (see offBecause()).
  static Result<std::unique_ptr<RemoteBlocks>> open(const std::string& suffix);
  // The same with the value of XDG_RUNTIME_DIR (nullptr: not set) and the fallback's base given.
  static Result<std::unique_ptr<RemoteBlocks>> openFor(const char* runtimeFolder,
                                                       const std::string& fallbackBase,
                                                       const std::string& suffix);
  // The same in a given folder, which the caller has checked.
  static Result<std::unique_ptr<RemoteBlocks>> openIn(const std::string& folder,
                                                      const std::string& suffix);
  ~RemoteBlocks();

  // The file of a block, or of the lock ("<folder>/fgx01<suffix>.lock").
  static std::string blockPath(const std::string& folder, const char* name,
                               const std::string& suffix = "");
  static std::string lockPath(const std::string& folder, const std::string& suffix = "");
  // The pid written in the lock file, when there is one and that process exists.
  static std::optional<pid_t> runningProgram(const std::string& folder,
                                             const std::string& suffix = "");

  SharedBlock& FGX200Data() { return *generator_; }
  SharedBlock& ShareDSOData() { return *scope_; }
  SharedBlock& MXS200Data() { return *mailbox_; }
  bool firstInstance() const { return lockFd_ >= 0; }
  // True when the blocks were cleared because a run before had not ended in order.
  bool leftoversCleared() const { return leftoversCleared_; }
  // Empty when the blocks are in their folder. Otherwise the folder's refusal: the blocks are in
  // this process's memory, so the pollers run and no other program reaches them.
  const std::string& offBecause() const { return offBecause_; }
  // Which of the programs of this user this one is: 1 for the one with the documented names.
  int instance() const { return instance_; }
  // The folder the blocks and claim files are in; empty when the blocks are in memory.
  const std::string& folder() const { return folder_; }

 private:
  RemoteBlocks() = default;
  void removeLock();

  std::unique_ptr<SharedBlock> generator_;
  std::unique_ptr<SharedBlock> scope_;
  std::unique_ptr<SharedBlock> mailbox_;
  std::string lockPath_;
  int lockFd_ = -1;  // held by the first instance only
  bool lockCreated_ = false;
  dev_t lockDevice_ = 0;
  ino_t lockInode_ = 0;
  bool leftoversCleared_ = false;
  std::string offBecause_;
  int instance_ = 1;
  std::string folder_;
};

}  // namespace fgx01
