#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result.h"
#include "remote/generator_claims.h"
#include "remote/remote_blocks.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "remote_command.h"

using namespace fgx01;

namespace {

constexpr int kNotAnswering = 1;
constexpr int kBadArguments = 2;
constexpr int kNotCarriedOut = 3;
constexpr int kNotKnown = 4;

int refuse(const std::string& message) {
  std::fprintf(stderr, "fgx01ctl: %s\nTry 'fgx01ctl --help'.\n", message.c_str());
  return kBadArguments;
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "fgx01ctl: %s\n", message.c_str());
  return status;
}

using Clock = std::chrono::steady_clock;

// Waits until the program has taken something: the generator block's poll mark is back, or the
// mailbox's command slot was consumed.
bool waitFor(const SharedBlock& block, RemoteCommand::Target target, Clock::time_point deadline) {
  while (Clock::now() < deadline && block.intact()) {
    const bool done = target == RemoteCommand::Target::Generator
                          ? block.get(remote_slots::kPollMark) == remote_slots::kPollMarkValue
                          : block.get(remote_slots::kCommand) == 0;
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// " (its process N is stopped)" when the program is stopped (SIGSTOP, a debugger), else "".
std::string stoppedNote(std::optional<pid_t> program) {
  if (!program) return "";
  std::ifstream file("/proc/" + std::to_string(*program) + "/stat");
  std::string line;
  std::getline(file, line);
  // "pid (name) state ...": the name may hold spaces and parentheses.
  const std::size_t name = line.rfind(')');
  if (name == std::string::npos || name + 2 >= line.size()) return "";
  const char state = line[name + 2];
  if (state != 'T' && state != 't') return "";
  return " (its process " + std::to_string(*program) + " is stopped)";
}

// The folder this program lies in; fgx01 lies beside it.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string file(path, static_cast<std::size_t>(length));
  const std::size_t slash = file.rfind('/');
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  double timeout = 2;
  std::optional<std::string> device;
  while (!arguments.empty() && (arguments[0] == "--timeout" || arguments[0] == "--device")) {
    if (arguments.size() < 2) return refuse(arguments[0] + " needs a value");
    if (arguments[0] == "--timeout") {
      const std::optional<double> seconds = readQuantity(arguments[1], "s");
      if (!seconds || *seconds <= 0 || *seconds > 3600) {
        return refuse("the timeout must be a number of seconds between 0 and 3600");
      }
      timeout = *seconds;
    } else {
      if (arguments[1].empty()) return refuse("--device needs a serial number or a device path");
      device = arguments[1];
    }
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (asksForHelp(arguments)) {
    std::fputs(kRemoteUsage, stdout);
    return 0;
  }
  const Result<RemoteCommand> parsed = parseRemoteCommand(arguments);
  if (!parsed) return refuse(parsed.reason());
  const RemoteCommand& command = *parsed;

  const Result<std::string> folder = remoteBlockFolder();
  if (!folder) {
    return fail(kNotAnswering, "the remote-control folder cannot be used: " + folder.reason());
  }
  // Without --device the first instance, which has the documented names.
  std::string suffix;
  if (device) {
    const std::optional<ClaimHolder> holder = findHolder(*folder, *device);
    if (!holder) return fail(kNotAnswering, "no running fgx01 holds the FGX01 " + *device);
    suffix = holder->blocksSuffix;
  }
  const bool generator = command.target == RemoteCommand::Target::Generator;
  const std::string path = RemoteBlocks::blockPath(
      *folder, generator ? RemoteBlocks::kGeneratorName : RemoteBlocks::kMailboxName, suffix);
  if (::access(path.c_str(), F_OK) != 0) {
    return fail(kNotAnswering, "fgx01 is not running (there is no " + path + ")");
  }
  const std::optional<pid_t> program = RemoteBlocks::runningProgram(*folder, suffix);
  if (!program) {
    return fail(kNotAnswering, "fgx01 is not running (no running program holds " +
                                   RemoteBlocks::lockPath(*folder, suffix) + ")");
  }
  const std::size_t size = generator ? RemoteBlocks::kGeneratorSize : RemoteBlocks::kMailboxSize;
  Result<std::unique_ptr<SharedBlock>> opened =
      SharedBlock::open(path, size, SharedBlock::Mode::OpenExisting);
  if (!opened) return fail(kNotAnswering, "the block cannot be used: " + opened.reason());
  const std::unique_ptr<SharedBlock> block = std::move(*opened);

  // What the program would not do is said before anything is written.
  if (!command.libraryFile.empty()) {
    const std::string file = libraryFileFor(command.libraryFile, programFolder(), dataHomeFolder());
    if (const Result<void> loadable = checkLibraryFile(file); !loadable) {
      return fail(kNotCarriedOut, "fgx01 cannot load the library waveform " + loadable.reason() +
                                      "; nothing was sent");
    }
  }
  if (const Result<void> taken =
          checkWouldTake(command, [&block](std::size_t slot) { return block->get(slot); });
      !taken) {
    return fail(kNotCarriedOut,
                "fgx01 would ignore the command: " + taken.reason() + "; nothing was sent");
  }

  // A first touch finds a block that cannot be used (no room for its page) before any write.
  static_cast<void>(block->get(command.writes.front().first));
  if (!block->intact()) {
    return fail(kNotAnswering,
                "the block cannot be used: " + block->whyStopped() + "; nothing was sent");
  }

  for (const auto& [slot, value] : command.writes) block->set(slot, value);
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(timeout));
  bool taken = false;
  if (generator) {
    // A poll that began before the writes may end after them; the second one surely saw them.
    block->set(remote_slots::kPollMark, 0);
    taken = waitFor(*block, command.target, deadline);
    if (taken) {
      block->set(remote_slots::kPollMark, 0);
      taken = waitFor(*block, command.target, deadline);
    }
  } else {
    taken = waitFor(*block, command.target, deadline);
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", timeout);
  const std::string late =
      std::string("fgx01 did not take the command within ") + seconds + " s" + stoppedNote(program);
  if (!taken && !generator && block->intact()) {
    // The program consumes a command in one atomic step and this takes it back in one: of the
    // two, only one gets it. The generator block has no such slot: its command stays.
    if (block->takeIf(remote_slots::kCommand, command.writes.back().second)) {
      return fail(kNotAnswering, late + "; it was withdrawn, nothing was done");
    }
    taken = block->get(remote_slots::kCommand) == 0;
  }
  std::int32_t presetResult = 0;
  if (taken && command.kind == RemoteCommand::Kind::Preset) {
    // The program writes the result after it carried out the command it consumed.
    while ((presetResult = block->get(remote_slots::kPresetResult)) == 0 && block->intact() &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (presetResult == 0 && block->intact()) {
      return fail(kNotKnown, std::string("fgx01 took the preset command but did not say within ") +
                                 seconds + " s how it ended" + stoppedNote(program) +
                                 "; it may still carry it out");
    }
  }
  if (!block->intact()) {
    return fail(kNotKnown, block->whyStopped() +
                               " while fgx01ctl used it; the command may be lost, or reach fgx01 "
                               "in part");
  }
  if (!taken) {
    return fail(kNotKnown, late + (generator ? "; it stays in the block and may still be applied "
                                               "while this fgx01 runs"
                                             : "; another command is in the block now, and "
                                               "whether fgx01 carried out this one is not known"));
  }
  if (command.kind == RemoteCommand::Kind::Preset) {
    if (const Result<void> done = checkPresetResult(presetResult, command.preset); !done) {
      return fail(presetResult == remote_slots::kPresetLimited ? kLimitCutStatus : kNotCarriedOut,
                  done.reason());
    }
  }
  if (command.kind == RemoteCommand::Kind::Waveform ||
      command.kind == RemoteCommand::Kind::Direct) {
    // Written by the poll that carried the command out, before its mark.
    const LimitVerdict verdict = limitVerdict(block->get(remote_slots::kLimitResult));
    if (verdict.status != 0) return fail(verdict.status, verdict.message);
  }
  return 0;
}
