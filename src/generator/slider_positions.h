#pragma once

#include <cstdint>

namespace fgx01 {

// Where the front panel's sliders stand for a value, the inverse of their change handlers.

// Frequency slider, 0..90: nearest((setting - minimum) x 100 / maximum), limited to the slider.
int frequencySliderPosition(long double setting, long double rangeMinimum,
                            long double rangeMaximum);

// Amplitude slider, 0..100 from the top: 100 - nearest(10 x volts), limited to the slider.
int amplitudeSliderPosition(long double volts);

// Offset slider, 0..255 from the top: 255 - offset code.
int offsetSliderPosition(std::uint8_t offsetCode);

}  // namespace fgx01
