/*
 * Converts between the presets file's text and presets, in both directions, without touching the
 * disk. Reading walks the lines once, gathers the raw values of each slot, and only then parses a
 * slot's values into a preset, so one damaged slot does not affect the others. Writing locates the
 * blocks of one slot and copies everything around them unchanged. Both directions share one table
 * of key names, and the values gathered while reading are views into the caller's text, which must
 * outlive them.
 */
#include "settings/preset_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/settings_integer.h"
#include "settings/ini_text.h"

namespace fgx01 {

namespace {

// The values index kKeyNames and SlotValues, and their order is also the order in which entries
// are written and missing keys are looked for. kKeyCount has to stay last.
enum Key {
  Name,
  Waveform,
  Range,
  Frequency,
  Amplitude,
  Offset,
  SweepStart,
  SweepStop,
  SweepTime,
  Logarithmic,
  LibraryFile,
  kKeyCount
};

// Must stand in the order of Key: a swapped pair would store values under each other's names.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Name",       "Waveform",  "Range",     "Frequency",   "Amplitude",  "Offset",
    "SweepStart", "SweepStop", "SweepTime", "Logarithmic", "LibraryFile"};

using SlotValues = std::array<std::optional<std::string_view>, kKeyCount>;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence (RFC 3629: no overlong form, no surrogate, at
// most U+10FFFF) that starts at text[at], or 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Bounds of the second byte, narrowed below for the four lead bytes where the full range 80 to
  // BF would admit too much. After E0 a byte under A0 would be an overlong form, after ED one over
  // 9F a surrogate; F0 and F4 are narrowed for overlong forms and for values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The length is tested first, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// A value that reads back as text whatever text holds: nothing in it can end the line, be cut
// as a blank around the value or make the file invalid UTF-8.
std::string encodedText(std::string_view text) {
  std::string encoded;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // Only a space at either end needs escaping, since spaces inside the text are not trimmed.
    // Tabs are covered by the control characters.
    const bool blankAtAnEnd = c == ' ' && (at == 0 || at + 1 == text.size());
    const std::size_t sequence = utf8SequenceAt(text, at);
    // "50% " becomes "50%25%20". The percent sign must be escaped too, or a name that holds "%41"
    // would read back as "A".
    if (c < 0x20 || c == 0x7F || c == '%' || blankAtAnEnd || sequence == 0) {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 0xF];
      // Moves on by a single byte, so a valid sequence right after a stray byte is still kept as
      // it is.
      ++at;
    } else {
      encoded.append(text, at, sequence);
      at += sequence;
    }
  }
  return encoded;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A "%" without two hexadecimal digits after it makes the value unreadable.
std::optional<std::string> decodedText(std::string_view value) {
  std::string text;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '%') {
      text += value[at];
      continue;
    }
    // Both digits must lie inside the value: "%4" has size 2, and 0 + 2 >= 2 refuses it, while
    // "%41" passes and gives 4 * 16 + 1 = 65, "A".
    if (at + 2 >= value.size()) return std::nullopt;
    const int high = hexDigitValue(value[at + 1]);
    const int low = hexDigitValue(value[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    text += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return text;
}

// Shortest text that reads back as exactly the same double, whatever the process's locale.
std::string doubleText(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buffer[32];
  const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

std::optional<double> parseDouble(std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  // The whole text has to be used up, so "1000Hz" fails. std::from_chars also reads "inf" and
  // "nan", which the last test turns away.
  if (read.ec != std::errc() || read.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string> entriesOf(const PanelPreset& preset) {
  std::array<std::string, kKeyCount> values;
  values[Name] = encodedText(preset.name);
  values[Waveform] = std::to_string(preset.waveform);
  values[Range] = std::to_string(preset.rangeCode);
  values[Frequency] = doubleText(preset.frequency);
  values[Amplitude] = doubleText(preset.amplitude);
  values[Offset] = std::to_string(preset.offsetCode);
  values[SweepStart] = encodedText(preset.sweepStart);
  values[SweepStop] = encodedText(preset.sweepStop);
  values[SweepTime] = encodedText(preset.sweepTime);
  values[Logarithmic] = preset.logarithmic ? "1" : "0";
  values[LibraryFile] = encodedText(preset.libraryFile);
  std::vector<std::string> entries;
  for (int key = 0; key < kKeyCount; ++key) {
    entries.push_back(std::string(kKeyNames[key]) + "=" + values[key]);
  }
  return entries;
}

// Looks for missing keys before it parses any value, so a slot that lacks LibraryFile and has a
// damaged Name is reported for LibraryFile. A key with an empty value counts as there.
Result<PanelPreset> presetFrom(const SlotValues& values) {
  for (int key = 0; key < kKeyCount; ++key) {
    if (!values[key]) return Failure{"it has no " + std::string(kKeyNames[key])};
  }
  const auto unreadable = [](Key key) {
    return Failure{"its " + std::string(kKeyNames[key]) + " cannot be read"};
  };
  PanelPreset preset;
  const auto text = [&](Key key, std::string& into) {
    const std::optional<std::string> decoded = decodedText(*values[key]);
    if (decoded) into = *decoded;
    return decoded.has_value();
  };
  const auto integer = [&](Key key, int& into) {
    const std::optional<int> read = parseSettingsInteger(*values[key]);
    if (read) into = *read;
    return read.has_value();
  };
  const auto real = [&](Key key, double& into) {
    const std::optional<double> read = parseDouble(*values[key]);
    if (read) into = *read;
    return read.has_value();
  };
  int logarithmic = 0;
  if (!text(Name, preset.name)) return unreadable(Name);
  if (!integer(Waveform, preset.waveform)) return unreadable(Waveform);
  if (!integer(Range, preset.rangeCode)) return unreadable(Range);
  if (!real(Frequency, preset.frequency)) return unreadable(Frequency);
  if (!real(Amplitude, preset.amplitude)) return unreadable(Amplitude);
  if (!integer(Offset, preset.offsetCode)) return unreadable(Offset);
  if (!text(SweepStart, preset.sweepStart)) return unreadable(SweepStart);
  if (!text(SweepStop, preset.sweepStop)) return unreadable(SweepStop);
  if (!text(SweepTime, preset.sweepTime)) return unreadable(SweepTime);
  if (!integer(Logarithmic, logarithmic) || (logarithmic != 0 && logarithmic != 1)) {
    return unreadable(Logarithmic);
  }
  preset.logarithmic = logarithmic == 1;
  if (!text(LibraryFile, preset.libraryFile)) return unreadable(LibraryFile);
  // Values can parse and still be out of range, such as an offset code of 300, so the same check
  // that guards saving runs here.
  if (const Result<void> usable = checkPanelPreset(preset); !usable) {
    return Failure{usable.reason()};
  }
  return preset;
}

// The slot a section holds, 1..9, or 0 for any other section.
int slotOfSection(std::string_view section) {
  for (int number = 1; number <= kPresetSlots; ++number) {
    if (sameIniName(section, presetSectionName(number))) return number;
  }
  return 0;
}

// Where a removed block's text ends: after the line end of its last line and the blank lines
// that set it apart from what follows. A NUL or the text's end stops it.
std::size_t removalEnd(std::string_view text, std::size_t end) {
  // With "A=1", a line end, an empty line and "[B]", end is 3, position becomes 4, the empty line
  // moves it to 5, and the header there stops it.
  std::size_t position = end + iniLineEndAt(text, end).size();
  if (position == end) return end;
  for (;;) {
    const IniLine line = iniLineAt(text, position);
    const std::size_t next = line.end + iniLineEndAt(text, line.end).size();
    // A blank line with no line end after it also stops the walk, as position could otherwise
    // stand still forever.
    if (line.kind != IniLine::Kind::Blank || next == line.end) return position;
    position = next;
  }
}

}  // namespace

std::string presetSectionName(int number) {
  return "Preset" + std::to_string(number);
}

namespace {

// The entries of the slots' sections, and which sections are there at all.
struct SlotEntries {
  std::array<SlotValues, kPresetSlots> values{};
  // Tells a slot that was never stored from one whose section is there but has no usable entries.
  std::array<bool, kPresetSlots> present{};
};

SlotEntries slotEntriesOf(std::string_view text) {
  SlotEntries entries;
  // Stays 0 until a slot's header is met and returns to 0 at any other section, so entries outside
  // the slots' sections are passed over.
  int slot = 0;
  for (std::size_t position = iniTextStart(text); position < text.size();) {
    const IniLine line = iniLineAt(text, position);
    position = line.next;
    if (line.kind == IniLine::Kind::Section) {
      slot = slotOfSection(line.name);
      if (slot != 0) entries.present[slot - 1] = true;
    } else if (line.kind == IniLine::Kind::Entry && slot != 0) {
      for (int key = 0; key < kKeyCount; ++key) {
        if (sameIniName(line.name, kKeyNames[key])) {
          // Overwrites an earlier value of the same key, also one from an earlier block of the
          // same section, so repeated blocks merge into one set of values.
          entries.values[slot - 1][key] =
              text.substr(line.valueBegin, line.valueEnd - line.valueBegin);
        }
      }
    }
  }
  return entries;
}

}  // namespace

PresetSlots readPresets(std::string_view text) {
  const SlotEntries entries = slotEntriesOf(text);
  PresetSlots slots;
  for (int index = 0; index < kPresetSlots; ++index) {
    Result<PanelPreset> preset = presetFrom(entries.values[index]);
    // A slot that fails to parse keeps its initial nullopt, and its reason is dropped here.
    if (preset) slots[index] = std::move(*preset);
  }
  return slots;
}

std::vector<UnreadablePreset> unreadablePresets(std::string_view text) {
  const SlotEntries entries = slotEntriesOf(text);
  std::vector<UnreadablePreset> unreadable;
  for (int index = 0; index < kPresetSlots; ++index) {
    // Without this, each slot never saved would be listed as lacking its Name.
    if (!entries.present[index]) continue;
    const Result<PanelPreset> preset = presetFrom(entries.values[index]);
    if (!preset) unreadable.push_back({index + 1, preset.reason()});
  }
  return unreadable;
}

// Works in two passes: the first finds the slot's blocks, the second copies the text between them
// and puts the new block in place of the first. Comments between a block's header and its last
// entry go with the block, while those after the last entry stay.
std::string withPreset(std::string_view text, int number, const PanelPreset* preset) {
  const std::string section = presetSectionName(number);
  // The slot's blocks, each from the start of its header line to the end of its last entry: the
  // lines after that are comments, blanks or lines that hold nothing.
  struct Block {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Block> blocks;
  bool inSection = false;
  for (std::size_t position = iniTextStart(text); position < text.size();) {
    const IniLine line = iniLineAt(text, position);
    if (line.kind == IniLine::Kind::Section) {
      inSection = sameIniName(line.name, section);
      // A header with no entries is a block too, ending at its own line, so that it is also
      // replaced or removed.
      if (inSection) blocks.push_back({position, line.end});
    } else if (line.kind == IniLine::Kind::Entry && inSection) {
      blocks.back().end = line.end;
    }
    position = line.next;
  }
  if (blocks.empty()) {
    return preset != nullptr ? withIniSectionAppended(text, section, entriesOf(*preset))
                             : std::string(text);
  }
  std::string result;
  // Everything before this offset has been copied or deliberately left out. It starts at 0, so
  // whatever stands before the first block is kept.
  std::size_t copied = 0;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    result.append(text, copied, blocks[index].begin - copied);
    if (index == 0 && preset != nullptr) {
      result += iniBlock(section, entriesOf(*preset), firstIniLineEnd(text));
      // Resumes at the old block's end, before its line end, so the separation from the following
      // text is the old one. A removal skips that line end as well.
      copied = blocks[index].end;
    } else {
      copied = removalEnd(text, blocks[index].end);
    }
  }
  result.append(text, copied);
  return result;
}

}  // namespace fgx01
