#pragma once

#include <cstdint>

namespace fgx01 {

// The waveform the generator makes; the same number travels in the level packet.
enum class WaveformKind : std::uint32_t {
  None = 0,
  Sine = 1,
  Square = 2,
  Triangle = 3,
  Sweep = 6,
  Library = 7,
};

}  // namespace fgx01
