#pragma once

#include <cstdint>

#include "generator/generator_packets.h"
#include "generator/generator_state.h"

namespace fgx01 {

// Every frequency number is scaled to the generator's 12 MHz reference.
inline constexpr long double kReferenceFrequencyHz = 12000000.0L;
// The frequency of the smallest frequency word but 0, 16: about 0.0447 Hz. It is also the step
// between the frequencies the generator can make.
inline constexpr long double kLowestFrequencyHz = 16 * kReferenceFrequencyHz / 4294967296.0L;

// 16 x nearest(F x 2^28 / 12 MHz): a multiple of 16, one step of 16 being about 0.0447 Hz.
std::uint64_t frequencyWord(long double hertz);

// The per-tick frequency increment of a sweep; 0 when start equals stop. The step is held in a
// double before its integer part is sent, as the generator's firmware expects.
std::uint64_t sweepStep(double startHz, double stopHz, double seconds, bool logarithmic);

// 400 ticks a second in a sweep (an eighth of that when logarithmic), 1000 otherwise.
std::uint32_t tickCount(WaveformKind kind, double seconds, bool logarithmic);

// Logarithmic and downward bits from the sweep fields; 0 for every kind below the sweep.
std::uint8_t sweepFlags(WaveformKind kind, double startHz, double stopHz, bool logarithmic);

// All four numbers of the frequency packet for the current state. In a sweep the frequency word
// is that of the sweep start frequency; otherwise that of the frequency setting in its range.
FrequencyProgram computeFrequencyProgram(const GeneratorState& state);

}  // namespace fgx01
