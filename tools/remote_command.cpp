#include "remote_command.h"

#include <cmath>

#include "core/nearest.h"
#include "core/number_text.h"
#include "remote/remote_slots.h"

const char* const kRemoteUsage = R"(Usage: fgx01ctl [--timeout SECONDS] COMMAND [VALUES...]

Drives a running fgx01 program through its remote-control blocks.

Commands:
  sine FREQ [AMPLITUDE [OFFSET]]       sine wave (amplitude 5 V and offset 0 V unless given)
  square FREQ [AMPLITUDE [OFFSET]]     square wave
  triangle FREQ [AMPLITUDE [OFFSET]]   triangle wave
  sweep START STOP TIME [AMPLITUDE [OFFSET]]
                                       sweep from START to STOP in TIME seconds
  library FILE [FREQ [AMPLITUDE [OFFSET]]]
                                       library waveform FILE (a bare name means the lib folder)
  direct FREQ AMPLITUDE OFFSET         change the values, keeping the waveform
  off                                  switch the output off until "on" or a new waveform
  on                                   end "off" and apply the last waveform again
  show | hide                          show or hide the front panel window

Values: FREQ in Hz, 0.005 to 1M; AMPLITUDE in volts peak-to-peak, 0.2 to 8; OFFSET in
volts, -2.5 to 2.5; TIME in seconds, 1 to 100000. A value may carry a multiplier (u, m, k, M)
and its unit: 1k, 1kHz, 250m, 2.5V, -1, 10s. "," or "." is the decimal separator.

The command waits until the program has taken it (2 s unless --timeout says otherwise).
Exit status: 0 done, 1 the program is not running or did not answer, 2 bad arguments.

Examples:
  fgx01ctl sine 1k
  fgx01ctl square 2.5kHz 4 -1
  fgx01ctl sweep 100 10k 20
  fgx01ctl library sawtooth.lib 500
  fgx01ctl off
)";

namespace {

struct Limits {
  const char* what;
  const char* unit;
  double low;
  double high;
};

constexpr Limits kFrequency{"frequency", "Hz", 0.005, 1000000};
constexpr Limits kSweepFrequency{"sweep frequency", "Hz", 1, 1000000};
constexpr Limits kAmplitude{"amplitude", "V", 0.2, 8};
constexpr Limits kOffset{"offset", "V", -2.5, 2.5};
constexpr Limits kTime{"sweep time", "s", 1, 100000};

std::string trimUnit(const std::string& text, const std::string& unit) {
  if (unit == "V" && text.size() > 3 && text.compare(text.size() - 3, 3, "Vpp") == 0) {
    return text.substr(0, text.size() - 3);
  }
  if (!unit.empty() && text.size() > unit.size() &&
      text.compare(text.size() - unit.size(), unit.size(), unit) == 0) {
    return text.substr(0, text.size() - unit.size());
  }
  return text;
}

// One value in thousandths (millihertz, millivolts, milliseconds), checked against its limits.
std::optional<std::int32_t> thousandths(const std::string& text, const Limits& limits,
                                        std::string& error) {
  const std::optional<double> value = readQuantity(text, limits.unit);
  if (!value) {
    error = "cannot read the " + std::string(limits.what) + " \"" + text + "\"";
    return std::nullopt;
  }
  if (*value < limits.low || *value > limits.high) {
    char range[120];
    std::snprintf(range, sizeof range, " must lie between %g and %g %s", limits.low, limits.high,
                  limits.unit);
    error = "the " + std::string(limits.what) + range;
    return std::nullopt;
  }
  return static_cast<std::int32_t>(nearest(*value * 1000.0L));
}

}  // namespace

std::optional<double> readQuantity(const std::string& text, const std::string& unit) {
  std::string number = trimUnit(text, unit);
  long double multiplier = 1;
  if (!number.empty()) {
    switch (number.back()) {
      case 'u':
        multiplier = 1e-6L;
        break;
      case 'm':
        multiplier = 1e-3L;
        break;
      case 'k':
        multiplier = 1e3L;
        break;
      case 'M':
        multiplier = 1e6L;
        break;
      default:
        break;
    }
    if (multiplier != 1) number.pop_back();
  }
  const std::optional<long double> value = readNumberText(number);
  if (!value || !std::isfinite(static_cast<double>(*value * multiplier))) return std::nullopt;
  return static_cast<double>(*value * multiplier);
}

ParseResult parseRemoteCommand(const std::vector<std::string>& arguments) {
  ParseResult result;
  if (arguments.empty()) {
    result.error = "no command given";
    return result;
  }
  const std::string& name = arguments[0];
  const std::vector<std::string> values(arguments.begin() + 1, arguments.end());
  if (name == "--help" || name == "-h" || name == "help") {
    result.help = true;
    return result;
  }
  const auto wrongCount = [&](const char* expected) {
    result.error = name + " takes " + expected;
    return result;
  };
  RemoteCommand command;
  std::string& error = result.error;

  if (name == "show" || name == "hide") {
    if (!values.empty()) return wrongCount("no values");
    command.target = RemoteCommand::Target::Mailbox;
    command.writes = {{remote_slots::kArgument, name == "show" ? 1 : 0},
                      {remote_slots::kCommand, remote_slots::kShowHideCommand}};
    result.command = command;
    return result;
  }
  if (name == "off" || name == "on") {
    if (!values.empty()) return wrongCount("no values");
    command.writes = {
        {remote_slots::kControl, name == "off" ? remote_slots::kOutputOffControlWord : 0}};
    result.command = command;
    return result;
  }

  // Function commands: slot 1 code, the value slots, and the control word back to ordinary.
  int function = 0;
  std::size_t first = 0;  // index of FREQ in values
  if (name == "sine" || name == "square" || name == "triangle") {
    function = name == "sine" ? 1 : name == "square" ? 2 : 3;
    if (values.empty() || values.size() > 3) return wrongCount("FREQ [AMPLITUDE [OFFSET]]");
  } else if (name == "sweep") {
    function = 4;
    if (values.size() < 3 || values.size() > 5) {
      return wrongCount("START STOP TIME [AMPLITUDE [OFFSET]]");
    }
  } else if (name == "library") {
    function = 5;
    if (values.empty() || values.size() > 4) {
      return wrongCount("FILE [FREQ [AMPLITUDE [OFFSET]]]");
    }
    const std::string& file = values[0];
    if (file.empty() || file.size() > static_cast<std::size_t>(remote_slots::kLongestName) ||
        file.find('\0') != std::string::npos) {
      error = "the library file name must have 1 to 219 characters";
      return result;
    }
    command.writes.emplace_back(remote_slots::kNameLength, static_cast<std::int32_t>(file.size()));
    for (std::size_t i = 0; i < file.size(); ++i) {
      command.writes.emplace_back(remote_slots::kNameStart + i,
                                  static_cast<unsigned char>(file[i]));
    }
    first = 1;
  } else if (name == "direct") {
    if (values.size() != 3) return wrongCount("FREQ AMPLITUDE OFFSET");
  } else {
    error = "unknown command \"" + name + "\"";
    return result;
  }

  const auto valueAt = [&](std::size_t index, const Limits& limits, const std::string& fallback) {
    return thousandths(index < values.size() ? values[index] : fallback, limits, error);
  };
  std::optional<std::int32_t> frequency;
  std::size_t level = first + 1;  // index of AMPLITUDE
  if (function == 4) {
    frequency = valueAt(0, kSweepFrequency, "");
    const auto stop = frequency ? valueAt(1, kSweepFrequency, "") : std::nullopt;
    const auto time = stop ? valueAt(2, kTime, "") : std::nullopt;
    if (!time) return result;
    command.writes.emplace_back(remote_slots::kSweepStop, *stop);
    command.writes.emplace_back(remote_slots::kSweepTime, *time);
    level = 3;
  } else {
    frequency = valueAt(first, kFrequency, "1k");
    if (!frequency) return result;
  }
  const auto amplitude = valueAt(level, kAmplitude, "5");
  const auto offset = amplitude ? valueAt(level + 1, kOffset, "0") : std::nullopt;
  if (!offset) return result;

  command.writes.emplace_back(remote_slots::kControl, 0);
  command.writes.emplace_back(remote_slots::kFrequency, *frequency);
  command.writes.emplace_back(remote_slots::kAmplitude, *amplitude);
  command.writes.emplace_back(remote_slots::kOffset, *offset);
  command.writes.emplace_back(remote_slots::kFunction, function);
  result.command = command;
  return result;
}
