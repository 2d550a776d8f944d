#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace fgx01 {

// A command line of fgx01ctl turned into the slot values it writes; no shared memory here, so
// the parsing is testable alone.
struct RemoteCommand {
  enum class Target { Generator, Mailbox };
  enum class Kind { Waveform, Direct, OutputOff, OutputOn, ShowHide, Preset };
  Target target = Target::Generator;
  Kind kind = Kind::Waveform;
  // Slot writes in order; the function slot comes last, so a poll never sees a new function with
  // old values.
  std::vector<std::pair<std::size_t, std::int32_t>> writes;
  // The library file of a library command, as given.
  std::string libraryFile;
  // The slot of a preset command, 1..9.
  int preset = 0;
};

// Reads "1k", "2.5", "-1", "500m", "1kHz", "2.5V", "10s": a number with "," or "." as separator,
// an optional multiplier (u, m, k, M) and an optional unit of the given kind.
std::optional<double> readQuantity(const std::string& text, const std::string& unit);

// Whether a library file name can travel in the block; fails with why not (empty, more than 219
// bytes, a NUL byte, not UTF-8, which the program decodes names from).
Result<void> checkLibraryName(const std::string& name);

// Whether the first argument asks for the usage text.
bool asksForHelp(const std::vector<std::string>& arguments);

// The command the arguments stand for, or why they were refused.
Result<RemoteCommand> parseRemoteCommand(const std::vector<std::string>& arguments);

// Whether a preset command's result slot (remote_slots::kPresetResult, written by the program once
// it carried the command out) says it was done; fails with what went wrong.
Result<void> checkPresetResult(std::int32_t result, int number);

// Whether the running program would take the command, judged from the slots it last polled
// (readSlot reads the generator block); fails with why it would ignore it. Only a block whose poll
// mark is back says anything: then the program has seen every slot as it is, and otherwise the
// command passes.
Result<void> checkWouldTake(const RemoteCommand& command,
                            const std::function<std::int32_t(std::size_t)>& readSlot);

// The file the program opens for a library name, by its rule: a name that is not absolute lies in
// "lib" below the program folder while that is a writable folder, otherwise in
// <dataHome>/Brastel/FGX01/lib, which the program first seeds with copies of the program folder's
// "*.lib" files when it does not exist yet. dataHome is $XDG_DATA_HOME when absolute, otherwise
// $HOME/.local/share (dataHomeFolder()).
std::string libraryFileFor(const std::string& name, const std::string& programFolder,
                           const std::string& dataHome);
std::string dataHomeFolder();

// Whether the program could load that library file: it opens and is a regular file; fails with
// "FILE: why".
Result<void> checkLibraryFile(const std::string& file);

// Exit statuses for what the program's output limits made of a command.
inline constexpr int kLimitCutStatus = 5;
inline constexpr int kLimitRefusedStatus = 6;

// What the result slot of a waveform or direct command (remote_slots::kLimitResult) means for
// fgx01ctl: status 0 and no message when the setting was taken as given.
struct LimitVerdict {
  int status = 0;
  std::string message;
};
LimitVerdict limitVerdict(std::int32_t limitResult);

extern const char* const kRemoteUsage;

}  // namespace fgx01
