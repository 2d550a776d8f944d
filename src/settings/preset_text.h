#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/panel_preset.h"

namespace fgx01 {

// The presets file's text: an INI file (ini_text.h) with a section "[PresetN]" for each slot
// that holds a preset, keys Name, Waveform, Range, Frequency, Amplitude, Offset, SweepStart,
// SweepStop, SweepTime, Logarithmic and LibraryFile. Texts are kept byte for byte: "%" followed
// by two hexadecimal digits stands for a control character, DEL, "%" itself, a space at either
// end and a byte that is not part of valid UTF-8; numbers are C-locale text, doubles in their
// shortest form that reads back exactly.

using PresetSlots = std::array<std::optional<PanelPreset>, kPresetSlots>;

// The section name of a slot, "Preset1" to "Preset9".
std::string presetSectionName(int number);

// The presets the text holds, slot 1 at index 0. A slot holds one when its section has every
// key with a value that reads as its type and passes checkPanelPreset(); otherwise it is empty.
// Keys and sections are compared without regard to case; the last of repeated entries counts.
PresetSlots readPresets(std::string_view text);

// A slot whose section is in the text but holds no preset readPresets() would give, and why: the
// first key missing, the first value that does not read as its type, or checkPanelPreset()'s
// reason.
struct UnreadablePreset {
  int number = 0;
  std::string reason;
};
std::vector<UnreadablePreset> unreadablePresets(std::string_view text);

// The text with slot `number` (1..9) holding preset, or holding none when preset is null. The
// slot's section is written where it stood first (a new one at the end) and its other blocks are
// removed; every byte outside them stays as it was.
std::string withPreset(std::string_view text, int number, const PanelPreset* preset);

}  // namespace fgx01
