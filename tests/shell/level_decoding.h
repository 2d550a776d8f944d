#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/generator_state.h"
#include "generator/output_limits.h"

namespace fgx01 {

// A level packet read back into the set values that could have made it, through the
// calibration. The amplitude byte grows with the set amplitude, so the set amplitudes that give a
// byte form a span; the least of them lies up to half a byte step (39 mV, less with a trim below
// 10 or the 1 MHz range's boost) below the byte's nominal value, which is the allowance the
// limits may be exceeded by on the wire. The offset codes that give the offset byte are searched
// likewise; with the offset trim at 10 the byte is the code itself and nothing is allowed.
struct DecodedLevel {
  // Just below the least set amplitude that gives the amplitude byte, in volts peak to peak.
  double leastAmplitude = 0;
  std::vector<std::uint8_t> offsetCodes;
};

// bytes: the report as written, report id first (offset byte at 4, amplitude at 5, waveform at
// 9). context: what else the amplitude byte depends on and the packet does not carry: the trims,
// the range and frequency (the top of the 1 MHz range boosts the byte) and a sweep's shape. Its
// amplitude and offset are not read.
DecodedLevel decodeLevel(const std::vector<std::uint8_t>& bytes, GeneratorState context);

// Empty when some set value the packet could stand for has both peaks within the limits;
// otherwise why not, with the numbers.
std::string limitBreach(const DecodedLevel& level, const OutputLimits& limits);

}  // namespace fgx01
