#include "generator/level_calibration.h"

#include <algorithm>

#include "core/nearest.h"
#include "generator/generator_limits.h"

namespace fgx01 {

namespace {

constexpr std::int64_t kByteMax = 255;
constexpr std::int32_t kOneMegahertzRange = 8;
// Below this amplitude byte the output stage needs a little less drive than the linear formula.
constexpr std::int64_t kSmallAmplitudeThreshold = 60;
// The code just above 0 V, the pivot of the offset trim below 0 V.
constexpr int kOffsetCodeAboveZeroVolts = kOffsetCodeZeroVolts + 1;

// Amplitude settings up to 10 Vpp with trims 0..10 never leave the byte; hand-edited trims
// outside 0..10 could, so the byte is limited rather than wrapped.
std::int64_t toByteRange(long double x) {
  return nearestClamped(x, 0, kByteMax);
}

std::int64_t trimmedAmplitude(const GeneratorState& state) {
  const long double volts = state.amplitudeSetting;
  const WaveformKind shape =
      state.waveformKind == WaveformKind::Sweep ? state.sweepBaseWaveform : state.waveformKind;
  switch (shape) {
    case WaveformKind::Sine:
    case WaveformKind::Triangle:
      return toByteRange(trimFactor(state.trims.Gain_1) * volts * 255 / kAmplitudeFullScaleVolts);
    case WaveformKind::Square:
      return toByteRange(trimFactor(state.trims.Gain_2) * volts * 255 / kAmplitudeFullScaleVolts);
    default:
      return toByteRange(volts * 255 / kAmplitudeFullScaleVolts);
  }
}

std::int64_t boostedInOneMegahertzRange(const GeneratorState& state, std::int64_t amplitude) {
  if (state.rangeCode != kOneMegahertzRange) return amplitude;
  const long double kilohertz = state.frequencySetting;
  if (state.waveformKind == WaveformKind::Sine && kilohertz > 400) {
    return toByteRange(((kilohertz - 400) / 600 * 0.16L + 1) * amplitude);
  }
  // The triangle's divisor is 1000, not 900: its factor reaches 1.27 at 1000 kHz.
  if (state.waveformKind == WaveformKind::Triangle && kilohertz > 100) {
    return toByteRange(((kilohertz - 100) / 1000 * 0.3L + 1) * amplitude);
  }
  return amplitude;
}

}  // namespace

long double trimFactor(std::int32_t trim) {
  return trim / 100.0L + 0.9L;
}

std::uint8_t calibratedOffsetByte(std::uint8_t offsetCode, std::int32_t offsetTrim) {
  const long double k = trimFactor(offsetTrim);
  const long double code = offsetCode;
  const long double value = offsetCode < kOffsetCodeAboveZeroVolts
                                ? kOffsetCodeAboveZeroVolts - k * (kOffsetCodeAboveZeroVolts - code)
                                : k * (code - kOffsetCodeZeroVolts) + kOffsetCodeZeroVolts;
  return static_cast<std::uint8_t>(toByteRange(value));
}

std::uint8_t amplitudeByte(const GeneratorState& state) {
  std::int64_t amplitude = trimmedAmplitude(state);
  if (amplitude < kSmallAmplitudeThreshold) {
    amplitude -= nearestClamped(3.0L - state.amplitudeSetting, -kByteMax, kByteMax);
    amplitude = std::clamp<std::int64_t>(amplitude, 0, kByteMax);
  }
  return static_cast<std::uint8_t>(boostedInOneMegahertzRange(state, amplitude));
}

void computeLevelImage(GeneratorState& state) {
  state.levelImage[0] = calibratedOffsetByte(state.offsetCode, state.trims.Offset);
  state.levelImage[2] = 0;
  state.levelImage[3] = state.sweepRunning ? 1 : 0;
  state.levelImage[1] = amplitudeByte(state);
}

}  // namespace fgx01
