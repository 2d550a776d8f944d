#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/generator_state.h"
#include "generator/output_limits.h"

namespace fgx01 {

// A level packet read back into the set values that could have made it, through the
// calibration and with the trims in force when it was sent. Outside the 1 MHz range the amplitude
// byte grows with the set amplitude, so the set amplitudes that give a byte form a span; the
// least of them lies up to half a byte step (39 mV) below the byte's nominal value, which is the
// allowance the limits may be exceeded by on the wire. The offset codes that give the offset
// byte are searched likewise; with the offset trim at 10 the byte is the code.
struct DecodedLevel {
  // Just below the least set amplitude that gives the amplitude byte, in volts peak to peak.
  double leastAmplitude = 0;
  std::vector<std::uint8_t> offsetCodes;
};

// bytes: the report as written, report id first (offset byte at 4, amplitude at 5, waveform at
// 9).
DecodedLevel decodeLevel(const std::vector<std::uint8_t>& bytes, const CalibrationTrims& trims);

// Empty when some set value the packet could stand for has both peaks within the limits;
// otherwise why not, with the numbers.
std::string limitBreach(const DecodedLevel& level, const OutputLimits& limits);

}  // namespace fgx01
