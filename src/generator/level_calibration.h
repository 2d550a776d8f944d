#pragma once

#include <cstdint>

#include "generator/generator_state.h"

namespace fgx01 {

// k(t) = t / 100 + 0.9: trim position 0 scales by 0.90, 5 by 0.95, 10 by 1.00.
long double trimFactor(std::int32_t trim);

// The offset byte after the offset trim. The lower side pivots on 128 and the upper on 127, so
// codes 127 and 128 (0 V) pass unchanged whatever the trim.
std::uint8_t calibratedOffsetByte(std::uint8_t offsetCode, std::int32_t offsetTrim);

// The amplitude byte: the gain trim of the waveform, the small-amplitude correction and the
// top-of-range boost of the 1 MHz range.
std::uint8_t amplitudeByte(const GeneratorState& state);

// Rewrites level image bytes 0..3 (offset byte, amplitude byte, 0, sweep running) from the state.
void computeLevelImage(GeneratorState& state);

}  // namespace fgx01
