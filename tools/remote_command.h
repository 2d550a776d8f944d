#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

struct ParseResult {
  std::optional<RemoteCommand> command;
  std::string error;  // why the arguments were refused
  bool help = false;
};

// Reads "1k", "2.5", "-1", "500m", "1kHz", "2.5V", "10s": a number with "," or "." as separator,
// an optional multiplier (u, m, k, M) and an optional unit of the given kind.
std::optional<double> readQuantity(const std::string& text, const std::string& unit);

// Why a library file name cannot travel in the block (empty, more than 219 bytes, a NUL byte, not
// UTF-8, which the program decodes names from); nullopt when it can.
std::optional<std::string> unsendableLibraryName(const std::string& name);

ParseResult parseRemoteCommand(const std::vector<std::string>& arguments);

// What a preset command's result slot says went wrong (remote_slots::kPresetResult, written by
// the program once it carried the command out); nullopt when it was done.
std::optional<std::string> presetFailure(std::int32_t result, int number);

// Why the running program would ignore the command, judged from the slots it last polled
// (readSlot reads the generator block); nullopt when it takes it or that cannot be known. Only
// a block whose poll mark is back says anything: then the program has seen every slot as it is.
std::optional<std::string> ignoredBecause(const RemoteCommand& command,
                                          const std::function<std::int32_t(std::size_t)>& readSlot);

// The file the program opens for a library name, by its rule: a name that is not absolute lies in
// "lib" below the program folder while that is a writable folder, otherwise in
// <dataHome>/Brastel/FGX01/lib, which the program first seeds with copies of the program folder's
// "*.lib" files when it does not exist yet. dataHome is $XDG_DATA_HOME when absolute, otherwise
// $HOME/.local/share (dataHomeFolder()).
std::string libraryFileFor(const std::string& name, const std::string& programFolder,
                           const std::string& dataHome);
std::string dataHomeFolder();

// Why the program could not load that library file; nullopt when it is a readable file.
std::optional<std::string> libraryFileProblem(const std::string& file);

extern const char* const kRemoteUsage;

}  // namespace fgx01
