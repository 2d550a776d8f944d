/*
 * Converts settings to panel text and typed offset volts back to a code. Readout functions add
 * padding for overpainting, while the entry functions return bare text for editing. The offset
 * texts share offsetVolts, whose inverse is offsetCodeFromVolts, so a change to the scale must be
 * made in both directions.
 */
#include "generator/readout_texts.h"

#include <algorithm>
#include <numbers>

#include "core/nearest.h"
#include "core/number_format.h"
#include "generator/generator_limits.h"

namespace fgx01 {

std::string frequencyReadoutText(long double frequencySetting, int readoutDecimals,
                                 std::string_view unitText) {
  std::string text = fixedPoint(frequencySetting, readoutDecimals);
  text += unitText;
  return text;
}

std::string amplitudeReadoutText(long double amplitude) {
  return amplitudeEntryText(amplitude) + "  ";
}

// Takes no waveform, so a square or triangle amplitude gets the sine's figure too.
long double rmsVolts(long double amplitude) {
  return amplitude / 2 / std::numbers::sqrt2_v<long double>;
}

std::string rmsReadoutText(long double amplitude) {
  return fixedPoint(rmsVolts(amplitude), 2);
}

long double offsetVolts(std::uint8_t offsetCode) {
  // Multiplying before dividing keeps code 0 exact: -127 x 2.5 = -317.5, and that / 127 = -2.5.
  return (static_cast<long double>(offsetCode) - kOffsetCodeZeroVolts) * kOffsetFullScaleVolts /
         kOffsetCodeFullScaleSteps;
}

std::string offsetReadoutText(std::uint8_t offsetCode) {
  // Only the upper side needs the cap, since code 0 already lands on -2.5 V.
  return fixedPoint(std::min(offsetVolts(offsetCode), kOffsetFullScaleVolts), 2) + "  ";
}

std::string sweepReadoutText(WaveformKind sweepBaseWaveform) {
  switch (sweepBaseWaveform) {
    case WaveformKind::Square:
      return "SWEEP Sqr        ";
    case WaveformKind::Triangle:
      return "SWEEP Tri        ";
    default:
      return "SWEEP Sine       ";
  }
}

// Padded to the same 17 characters as the sweepReadoutText labels, so either can overpaint the
// other.
std::string remoteSweepReadoutText() {
  return "SWEEP            ";
}

std::string frequencyEntryText(long double frequencySetting, char decimalSeparator) {
  return generalFormat(roundToDecimals(frequencySetting, 4), decimalSeparator);
}

std::string amplitudeEntryText(long double amplitude) {
  return fixedPoint(amplitude, 2);
}

std::string offsetEntryText(std::uint8_t offsetCode) {
  return fixedPoint(offsetVolts(offsetCode), 2);
}

std::uint8_t offsetCodeFromVolts(long double volts) {
  // Limiting to the symmetric span means code 255 is never produced: its editor text "2.52" comes
  // back as 254. Within the span, 1 V gives 50.8, rounded to 51, so code 178.
  const long double limited = std::clamp(volts, -kOffsetFullScaleVolts, kOffsetFullScaleVolts);
  return static_cast<std::uint8_t>(
      nearestClamped(kOffsetCodeFullScaleSteps * limited / kOffsetFullScaleVolts,
                     -kOffsetCodeFullScaleSteps, kOffsetCodeFullScaleSteps) +
      kOffsetCodeZeroVolts);
}

}  // namespace fgx01
