#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A command line of fgx01ctl turned into the slot values it writes; no shared memory here, so
// the parsing is testable alone.
struct RemoteCommand {
  enum class Target { Generator, Mailbox };
  Target target = Target::Generator;
  // Slot writes in order; the function slot comes last, so a poll never sees a new function with
  // old values.
  std::vector<std::pair<std::size_t, std::int32_t>> writes;
};

struct ParseResult {
  std::optional<RemoteCommand> command;
  std::string error;  // why the arguments were refused
  bool help = false;
};

// Reads "1k", "2.5", "-1", "500m", "1kHz", "2.5V", "10s": a number with "," or "." as separator,
// an optional multiplier (u, m, k, M) and an optional unit of the given kind.
std::optional<double> readQuantity(const std::string& text, const std::string& unit);

ParseResult parseRemoteCommand(const std::vector<std::string>& arguments);

extern const char* const kRemoteUsage;
