/*
 * Converts the waveform, frequency and sweep settings into the integers of a frequency packet.
 * computeFrequencyProgram reads the state and passes plain values to the other functions, which
 * keep nothing between calls.
 */
#include "generator/frequency_programming.h"

#include "core/nearest.h"
#include "generator/frequency_range.h"

namespace fgx01 {

namespace {

constexpr long double kTwoTo28 = 268435456.0L;
constexpr long double kTwoTo64 = 18446744073709551616.0L;
// Times 16 this is 2^48 - 16, the largest multiple of 16 that fits the packet's six-byte word.
constexpr std::int64_t kLargestWordSteps = (std::int64_t{1} << 48) / 16 - 1;

bool isSweep(WaveformKind kind) {
  return kind == WaveformKind::Sweep;
}

}  // namespace

std::uint64_t frequencyWord(long double hertz) {
  // For 1000 Hz the quotient is 22369.62, so steps is 22370 and the word 357920.
  const std::int64_t steps =
      nearestClamped(hertz * kTwoTo28 / kReferenceFrequencyHz, 0, kLargestWordSteps);
  return static_cast<std::uint64_t>(steps) * 16;
}

std::uint64_t sweepStep(double startHz, double stopHz, double seconds, bool logarithmic) {
  const long double delta = static_cast<long double>(stopHz) - startHz;
  const long double time = seconds;
  // The frequency word counts 2^32 per 12 MHz, the step 2^64, so the step carries 32 more
  // fractional bits. A linear sweep from 100 to 1000 Hz in 10 s spreads 900 Hz over 4000 ticks.
  const long double perHertz = kTwoTo64 / kReferenceFrequencyHz;
  long double step = perHertz * delta / (time * 400);
  if (logarithmic && stopHz > startHz) step = perHertz * delta / (32 * time * 400);
  if (logarithmic && stopHz < startHz) step = perHertz * (delta * 4) / (time * 400);
  // Direction travels in the sweep flags, so only the size is kept. This must precede the minimum
  // of 1, or every downward step would become 1.
  if (step < 0) step = -step;
  if (step < 1) step = 1;
  // Comes last so that the minimum cannot turn an unmoving sweep's 0 into 1; it also replaces the
  // NaN of 0 / 0 when the time is 0 too.
  if (stopHz == startHz) step = 0;
  return truncateToUint64(static_cast<double>(step));
}

std::uint32_t tickCount(WaveformKind kind, double seconds, bool logarithmic) {
  if (!isSweep(kind)) return 1000;
  auto ticks =
      static_cast<std::uint32_t>(nearestClamped(400.0L * seconds, 0, std::int64_t{UINT32_MAX}));
  // Whole-number division: 10 s gives 4000 ticks, then 500; fewer than 8 ticks give 0.
  if (logarithmic) ticks /= 8;
  return ticks;
}

std::uint8_t sweepFlags(WaveformKind kind, double startHz, double stopHz, bool logarithmic) {
  std::uint8_t flags = 0;
  if (logarithmic) flags += kSweepFlagLogarithmic;
  if (stopHz < startHz) flags += kSweepFlagDownward;
  if (waveformCode(kind) < waveformCode(WaveformKind::Sweep)) flags = 0;
  return flags;
}

FrequencyProgram computeFrequencyProgram(const GeneratorState& state) {
  const WaveformKind kind = state.waveformKind;
  FrequencyProgram program;
  if (isSweep(kind)) {
    program.sweepStep = sweepStep(state.sweepStartFrequency, state.sweepStopFrequency,
                                  state.sweepTime, state.logarithmicSweep);
  }
  const long double hertz = isSweep(kind)
                                ? static_cast<long double>(state.sweepStartFrequency)
                                : frequencyInHertz(state.rangeCode, state.frequencySetting);
  program.frequencyWord = frequencyWord(hertz);
  program.tickCount = tickCount(kind, state.sweepTime, state.logarithmicSweep);
  program.sweepFlags =
      sweepFlags(kind, state.sweepStartFrequency, state.sweepStopFrequency, state.logarithmicSweep);
  return program;
}

}  // namespace fgx01
