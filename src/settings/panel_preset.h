#pragma once

#include <string>

#include "core/result.h"

namespace fgx01 {

// The number of preset slots, numbered 1 to 9.
inline constexpr int kPresetSlots = 9;

// The whole front-panel state a preset keeps.
struct PanelPreset {
  std::string name;   // given by the user; any bytes, empty included
  int waveform = 0;   // WaveformKind code: 0 none, 1 sine, 2 square, 3 triangle, 6 sweep, 7 library
  int rangeCode = 5;  // 1..8
  double frequency = 1000;  // in the range's unit, as the panel holds it
  double amplitude = 5;     // volts peak to peak
  int offsetCode = 127;     // 0..255
  // The three sweep fields' text, as typed.
  std::string sweepStart;
  std::string sweepStop;
  std::string sweepTime;
  bool logarithmic = false;
  std::string libraryFile;  // file name of the library waveform, may be empty

  friend bool operator==(const PanelPreset&, const PanelPreset&) = default;
};

// Whether the preset can be kept: a waveform code the engine knows, range and offset codes in
// their ranges, and finite frequency and amplitude (any finite value: bringing them into the
// panel's limits is the recall's job). Otherwise the reason, naming the first value that is not.
Result<void> checkPanelPreset(const PanelPreset& preset);

}  // namespace fgx01
