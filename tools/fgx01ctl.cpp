#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "remote/remote_blocks.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "remote_command.h"

namespace {

constexpr int kNotAnswering = 1;
constexpr int kBadArguments = 2;

int refuse(const std::string& message) {
  std::fprintf(stderr, "fgx01ctl: %s\nTry 'fgx01ctl --help'.\n", message.c_str());
  return kBadArguments;
}

// Waits until the program has polled: the generator block's poll mark is back, or the mailbox's
// command slot was consumed.
bool waitForProgram(const SharedBlock& block, RemoteCommand::Target target, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool done = target == RemoteCommand::Target::Generator
                          ? block.get(remote_slots::kPollMark) == remote_slots::kPollMarkValue
                          : block.get(remote_slots::kCommand) == 0;
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  double timeout = 2;
  if (arguments.size() >= 2 && arguments[0] == "--timeout") {
    const std::optional<double> seconds = readQuantity(arguments[1], "s");
    if (!seconds || *seconds <= 0 || *seconds > 3600) {
      return refuse("the timeout must be a number of seconds between 0 and 3600");
    }
    timeout = *seconds;
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  const ParseResult parsed = parseRemoteCommand(arguments);
  if (parsed.help) {
    std::fputs(kRemoteUsage, stdout);
    return 0;
  }
  if (!parsed.command) return refuse(parsed.error);
  const RemoteCommand& command = *parsed.command;

  const bool generator = command.target == RemoteCommand::Target::Generator;
  const std::string name = generator ? RemoteBlocks::kGeneratorName : RemoteBlocks::kMailboxName;
  const std::size_t size = generator ? RemoteBlocks::kGeneratorSize : RemoteBlocks::kMailboxSize;
  std::string error;
  const std::unique_ptr<SharedBlock> block =
      SharedBlock::open(name, size, SharedBlock::Mode::OpenExisting, error);
  if (!block) {
    std::fprintf(stderr, "fgx01ctl: fgx01 is not running (%s)\n", error.c_str());
    return kNotAnswering;
  }
  if (generator) block->set(remote_slots::kPollMark, 0);
  for (const auto& [slot, value] : command.writes) block->set(slot, value);
  if (!waitForProgram(*block, command.target, timeout)) {
    std::fprintf(stderr, "fgx01ctl: fgx01 did not take the command within %g s; is it running?\n",
                 timeout);
    return kNotAnswering;
  }
  return 0;
}
