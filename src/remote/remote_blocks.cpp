#include "remote/remote_blocks.h"

#include <string>

#include "remote/remote_slots.h"

namespace {

// A start that fails part-way leaves no name behind that it created itself.
void removeCreated(const std::unique_ptr<SharedBlock>& block) {
  if (block && block->created()) block->unlinkName();
}

}  // namespace

std::unique_ptr<RemoteBlocks> RemoteBlocks::open(const std::string& suffix, std::string& error) {
  std::unique_ptr<RemoteBlocks> blocks(new RemoteBlocks);
  using Mode = SharedBlock::Mode;
  blocks->generator_ =
      SharedBlock::open(kGeneratorName + suffix, kGeneratorSize, Mode::OpenOrCreate, error);
  if (blocks->generator_) {
    blocks->scope_ = SharedBlock::open(kScopeName + suffix, kScopeSize, Mode::OpenOrCreate, error);
  }
  if (blocks->scope_) {
    blocks->mailbox_ =
        SharedBlock::open(kMailboxName + suffix, kMailboxSize, Mode::OpenOrCreate, error);
  }
  if (!blocks->mailbox_) {
    removeCreated(blocks->generator_);
    removeCreated(blocks->scope_);
    return nullptr;
  }

  blocks->firstInstance_ = blocks->generator_->tryLockExclusive();
  if (blocks->firstInstance_ && !blocks->generator_->created() &&
      blocks->generator_->get(remote_slots::kPollMark) == remote_slots::kPollMarkValue) {
    blocks->generator_->clear();
    blocks->mailbox_->clear();
  }
  return blocks;
}

RemoteBlocks::~RemoteBlocks() {
  if (!firstInstance_) return;
  generator_->unlinkName();
  scope_->unlinkName();
  mailbox_->unlinkName();
}
