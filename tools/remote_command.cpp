/*
 * Turns the words of an fgx01ctl command line into an ordered list of slot writes, and the
 * program's answers into messages and exit statuses. parseRemoteCommand works on the text alone:
 * it checks values, converts them to thousandths and refuses frequencies the program would
 * replace. Before anything is sent, the caller uses libraryFileFor and checkLibraryFile on a
 * library waveform and checkWouldTake to compare the writes with the block. Afterwards
 * checkPresetResult and limitVerdict judge what the program reported. Nothing here writes to a
 * block; the caller does so in the order of the list, which therefore matters.
 */
#include "remote_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/nearest.h"
#include "core/number_text.h"
#include "generator/generator_limits.h"
#include "remote/remote_slots.h"
#include "remote/remote_values.h"

namespace fgx01 {

// Limits, defaults, name lengths and exit statuses are plain text here, so a change to the
// constants or to the parser's defaults has to be repeated in it.
const char* const kRemoteUsage =
    R"(Usage: fgx01ctl [--timeout SECONDS] [--device WANTED] COMMAND [VALUES...]

Drives a running fgx01 program of the same user through its remote-control blocks: the one with
the documented block names, or with --device the one that holds the generator WANTED names: its
USB serial number or its device path (a symbolic link such as /dev/fgx01/by-serial/SERIAL counts
as the node it points to). When no running fgx01 holds that generator, fgx01ctl says so and ends
with status 1, having sent nothing.

Commands:
  sine FREQ [AMPLITUDE [OFFSET]]       sine wave (amplitude 5 V and offset 0 V unless given)
  square FREQ [AMPLITUDE [OFFSET]]     square wave, at most 100 kHz
  triangle FREQ [AMPLITUDE [OFFSET]]   triangle wave
  sweep START STOP TIME [AMPLITUDE [OFFSET]]
                                       sweep from START to STOP in TIME seconds
  library FILE [FREQ [AMPLITUDE [OFFSET]]]
                                       library waveform FILE: a bare name means the lib folder;
                                       1 to 219 bytes of UTF-8
  direct FREQ AMPLITUDE OFFSET         change the values, keeping the waveform and the range
  off                                  switch the output off until "on" or a new waveform
  on                                   end "off" and apply the last waveform again
  show | hide                          show or hide the front panel window
  preset save N NAME                   store the front panel in preset N (1 to 9) as NAME, at
                                       most 69 bytes of UTF-8
  preset recall N                      recall preset N; the output stays off until switched on
  preset clear N                       empty preset N

Values: FREQ in Hz, 0.005 to 1M (see below); START and STOP in Hz, 1 to 1M; AMPLITUDE in volts
peak-to-peak, 0.2 to 8; OFFSET in volts, -2.5 to 2.5; TIME in seconds, 1 to 100000. A value may
carry a multiplier (u, m, k, M) and its unit: 1k, 1kHz, 250m, 2.5V, -1, 10s. "," or "." is the
decimal separator.

Frequencies the program sets: a waveform command (sine, square, triangle, library) picks the
range from FREQ with its limits at 5 x 10^n Hz and then keeps FREQ inside that range. It sets
FREQ as given from 10^n up to 5 x 10^n Hz (1 Hz to 50 kHz), from 100 kHz to 1 MHz, from 0.1 up
to 0.5 Hz and from 0.005 up to 0.05 Hz. From 5 up to 10 x 10^n Hz it sets 10^(n+1) Hz (50 gives
100 Hz, 700 gives 1 kHz, 7k gives 10 kHz), from 0.5 up to 1 Hz it sets 1 Hz and from 0.05 up to
0.1 Hz it sets 0.5 Hz; fgx01ctl refuses such a FREQ and names what the program would set.
direct keeps the range: the program takes FREQ from 5000 on as thousands and below 0.1 as
thousandths, in the range's unit (mHz in 0.05Hz, kHz in 100k and 1M, Hz otherwise), and keeps
it inside the range. So it sets 1000 up to 5000 Hz in the 10k range (7k gives 1000 Hz), 10k to
100k in 100k, 100k to 1M in 1M, 0.1 to 0.5 Hz in 0.5Hz, 0.005 to 0.05 Hz in 0.05Hz and the
range's own span in the others; 5000 up to 10000 Hz and above 0.05 up to 0.1 Hz in no range,
so fgx01ctl refuses them.

The blocks are files in $XDG_RUNTIME_DIR, or in /tmp/fgx01-UID when that is not set; a folder
of another user is never used. The command waits until the program has polled twice after it
(2 s unless --timeout says otherwise), so that the program has seen it whole.
A preset command waits until the program says how it ended.
Exit status: 0 done; 1 the program is not running, its blocks cannot be used, or it did not take
a show, hide or preset command in time, which is then taken back: nothing was done; 2 bad
arguments, nothing written; 3 the program would ignore the command or could not carry it out
(the same command as the last one it applied, "off" while off, "on" while not off, a library
file it cannot read: nothing written; a preset slot that is empty, a presets file it cannot
write, a recalled preset's library file that did not load); 4 written, but not known to be
carried out: the program did not take a waveform, direct, off or on command in time (stopped
or busy: the command stays in the block and may still be applied while it runs), or took a
preset command without saying how it ended, or the block stopped under fgx01ctl; 5 carried
out, but the program's output limits cut the amplitude or offset of a waveform or direct
command or of a recalled preset (the program's status bar says how); 6 refused under the
program's strict output limits: the setting lies beyond them, nothing changed.

Examples:
  fgx01ctl sine 1k
  fgx01ctl square 2.5kHz 4 -1
  fgx01ctl sweep 100 10k 20
  fgx01ctl library sawtooth.lib 400
  fgx01ctl off
  fgx01ctl preset save 1 "Bench 1 kHz"
)";

namespace {

// Both bounds are inclusive and in the base unit. The unit serves twice: as the suffix
// readQuantity accepts and as the word in the range message.
struct Limits {
  const char* what;
  const char* unit;
  double low;
  double high;
};

constexpr double kHighestHz = static_cast<double>(kFrequencyMaximumHz);
constexpr double kOffsetVolts = static_cast<double>(kOffsetFullScaleVolts);
constexpr Limits kFrequency{"frequency", "Hz", kRemoteFrequencyMinimumHz, kHighestHz};
constexpr Limits kSweepFrequency{"sweep frequency", "Hz", 1, kHighestHz};
constexpr Limits kAmplitude{"amplitude", "V", kRemoteAmplitudeMinimum, kRemoteAmplitudeMaximum};
constexpr Limits kOffset{"offset", "V", -kOffsetVolts, kOffsetVolts};
constexpr Limits kTime{"sweep time", "s", 1, static_cast<double>(kSweepTimeMaximumSeconds)};

// Takes off one trailing unit, matching case, provided something is left before it: "5Vpp" and
// "5V" become "5", while "V" alone stays as it is.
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
Result<std::int32_t> thousandths(const std::string& text, const Limits& limits) {
  const std::optional<double> value = readQuantity(text, limits.unit);
  if (!value) return Failure{"cannot read the " + std::string(limits.what) + " \"" + text + "\""};
  if (*value < limits.low || *value > limits.high) {
    char range[120];
    std::snprintf(range, sizeof range, " must lie between %g and %g %s", limits.low, limits.high,
                  limits.unit);
    return Failure{"the " + std::string(limits.what) + range};
  }
  // The range check above also keeps the result inside 32 bits: 1 MHz becomes 1000000000, below
  // the int32 maximum of 2147483647. 0.25 V becomes 250.
  return static_cast<std::int32_t>(nearest(*value * 1000.0L));
}

std::string hertzText(double hertz) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g Hz", hertz);
  return text;
}

// Whether text is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const std::string& text) {
  // Where char is signed, 0xC3 would read as -61 and pass for ASCII in the comparison below, hence
  // the cast.
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    } else {
      // A continuation byte (0x80 to 0xBF) cannot lead; 0xC0 and 0xC1 could only start overlong
      // forms, and 0xF5 upwards lies above U+10FFFF.
      return false;
    }
    // Has to come before the loop, which would otherwise read past the end when the last sequence
    // is cut off.
    if (at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((byte(at + i) & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
      point = point << 6 | (byte(at + i) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length; entries 0 and 1 are fillers,
    // as length is 2 to 4 here. E0 80 80 yields 0, below 0x800, and is refused as overlong.
    const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < lowest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

// The size counts bytes, not characters, since each byte takes a slot of its own. NUL needs its
// own test because it is valid UTF-8 and isUtf8 would let it through.
Result<void> checkLibraryName(const std::string& name) {
  if (name.empty()) return Failure{"the library file name is empty"};
  if (name.size() > static_cast<std::size_t>(remote_slots::kLongestName)) {
    return Failure{"the library file name has " + std::to_string(name.size()) +
                   " bytes; the block carries 1 to 219"};
  }
  if (name.find('\0') != std::string::npos) {
    return Failure{"the library file name holds a NUL byte"};
  }
  if (!isUtf8(name)) return Failure{"the library file name is not UTF-8, which the program reads"};
  return {};
}

// The unit goes first, then at most one multiplier letter, and the rest is read as a number:
// "2.5kHz" with unit Hz becomes "2.5k", then 2.5 * 1000 = 2500. Letters are case-sensitive, so 1m
// is a thousandth and 1M a million. Range checks are left to the caller.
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
  // The test looks at the converted double, because a long double can hold a product that is too
  // large for one.
  if (!value || !std::isfinite(static_cast<double>(*value * multiplier))) return std::nullopt;
  return static_cast<double>(*value * multiplier);
}

// Looks at the first word alone, after the caller has removed its own options, so "sine --help"
// goes to the parser as a sine command.
bool asksForHelp(const std::vector<std::string>& arguments) {
  return !arguments.empty() &&
         (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help");
}

// Gives either a complete command or a reason, without access to the block. "sine 1k" yields, in
// this order, limit result 0, control 0, frequency 1000000, amplitude 5000, offset 0 and function
// 1.
Result<RemoteCommand> parseRemoteCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Failure{"no command given"};
  const std::string& name = arguments[0];
  const std::vector<std::string> values(arguments.begin() + 1, arguments.end());
  const auto wrongCount = [&name](const char* expected) {
    return Failure{name + " takes " + expected};
  };
  // The generator branches leave target at its default, and the waveform ones kind as well, so
  // both depend on the defaults RemoteCommand declares.
  RemoteCommand command;

  if (name == "show" || name == "hide") {
    if (!values.empty()) return wrongCount("no values");
    command.target = RemoteCommand::Target::Mailbox;
    command.kind = RemoteCommand::Kind::ShowHide;
    // The argument is in place before the command slot changes, as the program may consume the
    // command at once. The caller also withdraws a command by the value of the last write, so
    // kCommand has to close the list.
    command.writes = {{remote_slots::kArgument, name == "show" ? 1 : 0},
                      {remote_slots::kCommand, remote_slots::kShowHideCommand}};
    return command;
  }
  if (name == "preset") {
    const std::string action = values.empty() ? "" : values[0];
    const std::size_t count = action == "save" ? 3 : 2;
    if ((action != "save" && action != "recall" && action != "clear") || values.size() != count) {
      return Failure{"preset takes save N NAME, recall N or clear N"};
    }
    const std::string& number = values[1];
    // One character from '1' to '9' is required, so "10", "01" and "0" are refused, and
    // subtracting '0' below gives the number.
    if (number.size() != 1 || number[0] < '1' || number[0] > '9') {
      return Failure{"the preset number \"" + number + "\" is none of 1 to 9"};
    }
    command.target = RemoteCommand::Target::Mailbox;
    command.kind = RemoteCommand::Kind::Preset;
    command.preset = number[0] - '0';
    if (action == "save") {
      const std::string& presetName = values[2];
      // Measured in bytes, as each one fills a slot. An empty name passes and is sent as length 0
      // with no byte slots.
      if (presetName.size() > static_cast<std::size_t>(remote_slots::kLongestPresetName)) {
        return Failure{"the preset name has " + std::to_string(presetName.size()) +
                       " bytes; the block carries at most 69"};
      }
      if (!isUtf8(presetName)) {
        return Failure{"the preset name is not UTF-8, which the program shows"};
      }
      command.writes.emplace_back(remote_slots::kPresetNameLength,
                                  static_cast<std::int32_t>(presetName.size()));
      for (std::size_t i = 0; i < presetName.size(); ++i) {
        command.writes.emplace_back(remote_slots::kPresetNameStart + i,
                                    static_cast<unsigned char>(presetName[i]));
      }
    }
    // Cleared ahead of the command because the caller waits for a value other than 0: the answer
    // to an earlier preset command would otherwise pass for this one's.
    command.writes.emplace_back(remote_slots::kPresetResult, 0);
    command.writes.emplace_back(remote_slots::kArgument, command.preset);
    command.writes.emplace_back(remote_slots::kCommand,
                                action == "save"     ? remote_slots::kPresetSaveCommand
                                : action == "recall" ? remote_slots::kPresetRecallCommand
                                                     : remote_slots::kPresetClearCommand);
    return command;
  }
  if (name == "off" || name == "on") {
    if (!values.empty()) return wrongCount("no values");
    command.kind = name == "off" ? RemoteCommand::Kind::OutputOff : RemoteCommand::Kind::OutputOn;
    // One write is enough: the waveform slots keep their values, so "on" has a waveform to return
    // to.
    command.writes = {
        {remote_slots::kControl, name == "off" ? remote_slots::kOutputOffControlWord : 0}};
    return command;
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
    if (Result<void> sendable = checkLibraryName(file); !sendable) return sendable.failure();
    command.libraryFile = file;
    command.writes.emplace_back(remote_slots::kNameLength, static_cast<std::int32_t>(file.size()));
    for (std::size_t i = 0; i < file.size(); ++i) {
      command.writes.emplace_back(remote_slots::kNameStart + i,
                                  static_cast<unsigned char>(file[i]));
    }
    first = 1;
  } else if (name == "direct") {
    if (values.size() != 3) return wrongCount("FREQ AMPLITUDE OFFSET");
    // function stays 0 for this command, and the tests for 0 further down mean direct.
    command.kind = RemoteCommand::Kind::Direct;
  } else {
    return Failure{"unknown command \"" + name + "\""};
  }

  // A missing value is replaced by the fallback text, which takes the same path as typed input:
  // "library saw.lib" has no values[1], so "1k" is read and gives 1000000.
  const auto valueAt = [&](std::size_t index, const Limits& limits, const std::string& fallback) {
    return thousandths(index < values.size() ? values[index] : fallback, limits);
  };
  const bool sweep = function == 4;
  const Result<std::int32_t> frequency =
      sweep ? valueAt(0, kSweepFrequency, "") : valueAt(first, kFrequency, "1k");
  if (!frequency) return frequency.failure();
  // AMPLITUDE follows FREQ: index 1 for sine, 2 for library. A sweep has STOP and TIME in between
  // and moves it to 3.
  std::size_t level = first + 1;  // index of AMPLITUDE
  if (sweep) {
    const Result<std::int32_t> stop = valueAt(1, kSweepFrequency, "");
    if (!stop) return stop.failure();
    const Result<std::int32_t> time = valueAt(2, kTime, "");
    if (!time) return time.failure();
    command.writes.emplace_back(remote_slots::kSweepStop, *stop);
    command.writes.emplace_back(remote_slots::kSweepTime, *time);
    level = 3;
  } else {
    // The program reads the slot as millihertz and picks the range from it.
    const double asked = *frequency / 1000.0;
    if (function == 0 && !remoteDirectFrequencyReachable(asked)) {
      return Failure{"direct cannot set " + hertzText(asked) +
                     " in any range: the program takes 5000 and more as thousands, less than 0.1 "
                     "as thousandths (see --help)"};
    }
    if (function != 0) {
      // Asks what the program would make of the frequency, so that a change is refused instead of
      // sent: 700 Hz would become 1000 Hz.
      const double set = remoteWaveformFrequency(function, asked);
      // The tolerance is relative and covers floating-point rounding: at 1 kHz it is 0.000001 Hz,
      // a thousandth of the slot's 1 mHz step.
      if (std::fabs(set - asked) > 1e-9 * asked) {
        return Failure{"the program would set " + hertzText(set) + ", not " + hertzText(asked) +
                       (function == 2 && asked > kSquareMaximumHz
                            ? ": the square wave stops at 100 kHz"
                            : ": a waveform command keeps the frequency inside the range it picks "
                              "at 5 x 10^n Hz (see --help)")};
      }
    }
  }
  const Result<std::int32_t> amplitude = valueAt(level, kAmplitude, "5");
  if (!amplitude) return amplitude.failure();
  const Result<std::int32_t> offset = valueAt(level + 1, kOffset, "0");
  if (!offset) return offset.failure();

  // The program writes what the output limits made of the command here; a 0 left from an
  // earlier command would read as this one's.
  command.writes.emplace_back(remote_slots::kLimitResult, 0);
  command.writes.emplace_back(remote_slots::kControl, 0);
  command.writes.emplace_back(remote_slots::kFrequency, *frequency);
  command.writes.emplace_back(remote_slots::kAmplitude, *amplitude);
  command.writes.emplace_back(remote_slots::kOffset, *offset);
  // With the code at the end of the list, a switch to another waveform shows in the block after
  // its values, and any file name or sweep data, are in place.
  command.writes.emplace_back(remote_slots::kFunction, function);
  return command;
}

// Refuses when the slots show that the command would change nothing, and lets it through in case
// of doubt. readSlot is the caller's access to the block and is used for reading.
Result<void> checkWouldTake(const RemoteCommand& command,
                            const std::function<std::int32_t(std::size_t)>& readSlot) {
  using Kind = RemoteCommand::Kind;
  if (command.target != RemoteCommand::Target::Generator) return {};
  // Without the poll mark the program has not finished a poll since the mark was cleared, so the
  // slots may hold something it has not applied yet and prove nothing.
  if (readSlot(remote_slots::kPollMark) != remote_slots::kPollMarkValue) return {};
  const std::int32_t control = readSlot(remote_slots::kControl);
  switch (command.kind) {
    case Kind::OutputOff:
      if (control == remote_slots::kOutputOffControlWord)
        return Failure{"the output is off already"};
      return {};
    case Kind::OutputOn:
      if (control != remote_slots::kOutputOffControlWord) {
        return Failure{"the output was not switched off by remote control"};
      }
      return {};
    case Kind::Waveform:
    case Kind::Direct:
      break;
    case Kind::ShowHide:
    case Kind::Preset:
      return {};
  }
  // A waveform command acts when slots 1 to 4 differ from the last one it applied, unless the
  // output was held (223); direct mode when slots 2 to 4 differ from its last values. With the
  // poll mark back and the control word ordinary, the slots are what it applied last.
  if (command.kind == Kind::Waveform && control != 0) return {};
  bool sameName = true;
  for (const auto& [slot, value] : command.writes) {
    const bool compared = slot >= remote_slots::kFunction && slot <= remote_slots::kOffset;
    // One differing slot is enough for the program to act, so the search ends there: 1000000
    // against a stored 2000000 in kFrequency lets "sine 1k" through. For direct, kFunction is
    // compared with 0, so a waveform code left there also lets it through.
    if (compared && readSlot(slot) != value) return {};
    // Does not decide whether the command is taken, just which of the two refusals below is given.
    if (slot >= remote_slots::kNameLength && readSlot(slot) != value) sameName = false;
  }
  if (!sameName) {
    return Failure{
        "slots 1 to 4 already hold these values for a library waveform and the program compares "
        "nothing else, so it would not load another file (change a value, or send \"off\" and "
        "then this one)"};
  }
  return Failure{
      "slots 1 to 4 already hold this command and the program applies a command once (send "
      "another one first, or \"off\" and then this one)"};
}

// Expects the value that replaced the 0 written ahead of the command. A recall that worked in part
// is a Failure too, so that the caller reports it; the limited case gets an exit status of its own
// there.
Result<void> checkPresetResult(std::int32_t result, int number) {
  const std::string preset = "preset " + std::to_string(number);
  switch (result) {
    case remote_slots::kPresetDone:
      return {};
    case remote_slots::kPresetNoSuchSlot:
      return Failure{"fgx01 has no " + preset};
    case remote_slots::kPresetEmpty:
      return Failure{preset + " is empty (or cannot be read); nothing was recalled"};
    case remote_slots::kPresetNotStored:
      return Failure{"fgx01 could not write its presets file; its log says why"};
    case remote_slots::kPresetLibraryMissing:
      return Failure{preset + " was recalled, but its library waveform file did not load"};
    case remote_slots::kPresetBadName:
      return Failure{"fgx01 did not get the preset name whole; nothing was saved"};
    case remote_slots::kPresetLimited:
      return Failure{preset +
                     " was recalled, but the output limits cut its setting (see the program's "
                     "status bar)"};
    default:
      return Failure{"fgx01 answered with the unknown result " + std::to_string(result)};
  }
}

LimitVerdict limitVerdict(std::int32_t limitResult) {
  switch (limitResult) {
    case remote_slots::kLimitCut:
      return {kLimitCutStatus, "the output limits cut the setting (see the program's status bar)"};
    case remote_slots::kLimitRefused:
      return {kLimitRefusedStatus, "refused: the setting lies beyond the output limits (strict)"};
    // Covers the 0 that parseRemoteCommand puts in the slot ahead of a waveform or direct command;
    // the caller takes status 0 as nothing to report.
    default:
      return {};
  }
}

std::string dataHomeFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the result is "//.local/share", which Linux resolves like
  // "/.local/share".
  return std::string(home != nullptr && home[0] != '\0' ? home : "/") + "/.local/share";
}

// Works out the path the program would open, so the order of choices has to match the program's:
// an absolute name as it is, then lib beside the program if it is a writable folder, then the
// user's own lib folder.
std::string libraryFileFor(const std::string& name, const std::string& programFolder,
                           const std::string& dataHome) {
  if (!name.empty() && name[0] == '/') return name;
  const std::string programLib = programFolder + "/lib";
  struct stat info {};
  if (::stat(programLib.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      ::access(programLib.c_str(), W_OK) == 0) {
    return programLib + "/" + name;
  }
  const std::string userLib = dataHome + "/Brastel/FGX01/lib";
  // A bare name with something before .lib, such as sawtooth.lib; "sub/saw.lib" and ".lib" do not
  // qualify.
  const bool seededCopy = name.find('/') == std::string::npos && name.size() > 4 &&
                          name.compare(name.size() - 4, 4, ".lib") == 0;
  // lstat also finds a dangling link, which then counts as present. errno is read after the call
  // has failed, and an error other than ENOENT leads to the user's path.
  if (seededCopy && ::lstat(userLib.c_str(), &info) != 0 && errno == ENOENT) {
    // The program makes the folder and copies the shipped files there before it opens one.
    return programLib + "/" + name;
  }
  return userLib + "/" + name;
}

Result<void> checkLibraryFile(const std::string& file) {
  // Opening tests the read permission. O_NONBLOCK keeps the call from waiting for a writer when
  // the path names a FIFO, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Failure{file + ": " + std::strerror(errno)};
  struct stat info {};
  // fstat asks about the descriptor, so the answer concerns what was opened, even if the path has
  // changed since. A folder opens read-only without error and is turned away here.
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) return Failure{file + ": not a regular file"};
  return {};
}

}  // namespace fgx01
