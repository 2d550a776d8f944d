#pragma once

#include <cstdint>

namespace fgx01 {

// The generator's fixed numbers and the limits each way of setting it applies. Each value has the
// type of the arithmetic that uses it: whole numbers and halves are the same in double and long
// double, but a decimal fraction such as 0.2 is not, so a fraction used by double arithmetic is a
// double here and one used by long double arithmetic a long double.

// Offset: one byte, code 127 is 0 V and every code step is 2.5 V / 127.
inline constexpr std::uint8_t kOffsetCodeZeroVolts = 127;
// Codes from 0 V to either end of the offset scale.
inline constexpr int kOffsetCodeFullScaleSteps = 127;
// The offset scale's end, +-2.5 V; every path limits the offset to it.
inline constexpr long double kOffsetFullScaleVolts = 2.5L;

// Amplitude: 10 Vpp is the amplitude byte's full scale, 255, and the preview's full height.
inline constexpr long double kAmplitudeFullScaleVolts = 10;

// Frequency: the top of the highest range, 1 MHz, the most any path sets.
inline constexpr long double kFrequencyMaximumHz = 1000000;
// The square wave's highest frequency, the top of the "100k" range.
inline constexpr long double kSquareMaximumHz = 100000;
// The longest sweep.
inline constexpr long double kSweepTimeMaximumSeconds = 100000;

// The amplitude limits differ by the path that sets the amplitude.
// Front panel: slider and typed entries, 0.2 to 10 Vpp. The entries work in long double; the
// slider works in double and takes the minimum rounded to double, which is exactly 0.2.
inline constexpr long double kPanelAmplitudeMinimum = 0.2L;
inline constexpr long double kPanelAmplitudeMaximum = kAmplitudeFullScaleVolts;
// Wave Sequence steps: 0.1 to 10 Vpp, and 1 Hz to 1 MHz.
inline constexpr long double kSequenceAmplitudeMinimum = 0.1L;
inline constexpr long double kSequenceAmplitudeMaximum = kAmplitudeFullScaleVolts;
inline constexpr long double kSequenceFrequencyMinimumHz = 1;
// Remote control: 0.2 to 8 Vpp; its frequency value, once taken in its unit, is at least 0.005.
inline constexpr double kRemoteAmplitudeMinimum = 0.2;
inline constexpr double kRemoteAmplitudeMaximum = 8;
inline constexpr double kRemoteFrequencyMinimumHz = 0.005;

}  // namespace fgx01
