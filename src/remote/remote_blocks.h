#pragma once

#include <memory>
#include <string>

#include "remote/shared_block.h"

// The three named blocks of the remote-control interface, for the whole run.
//
// A block left behind by a run that did not end in order would make the first poll replay its
// old settings. So the first running program takes a lock on "FGX200Data"; holding it, it clears
// a block it found with the poll mark (slot 5 = 56) still in it, and removes the three names at
// exit so that the next run starts from fresh blocks. A second program sharing the blocks takes
// no lock, clears nothing and removes nothing.
class RemoteBlocks {
 public:
  static constexpr const char* kGeneratorName = "/FGX200Data";
  static constexpr const char* kScopeName = "/ShareDSOData";
  static constexpr const char* kMailboxName = "/MXS200Data";
  static constexpr std::size_t kGeneratorSize = 1000;
  static constexpr std::size_t kScopeSize = 40000;
  static constexpr std::size_t kMailboxSize = 400;

  // Opens or creates the blocks in their order; nullptr and the reason when one fails. The suffix
  // is appended to every name; tests use it to stay apart from a running program.
  static std::unique_ptr<RemoteBlocks> open(const std::string& suffix, std::string& error);
  ~RemoteBlocks();

  SharedBlock& FGX200Data() { return *generator_; }
  SharedBlock& ShareDSOData() { return *scope_; }
  SharedBlock& MXS200Data() { return *mailbox_; }
  bool firstInstance() const { return firstInstance_; }

 private:
  RemoteBlocks() = default;

  std::unique_ptr<SharedBlock> generator_;
  std::unique_ptr<SharedBlock> scope_;
  std::unique_ptr<SharedBlock> mailbox_;
  bool firstInstance_ = false;
};
