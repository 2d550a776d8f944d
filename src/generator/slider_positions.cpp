/*
 * Maps settings to slider positions; amplitude and offset are subtracted from the bottom position,
 * so larger values stand nearer the top.
 */
#include "generator/slider_positions.h"

#include "core/nearest.h"

namespace fgx01 {

namespace {

constexpr int kFrequencySliderTop = 90;
constexpr int kAmplitudeSliderBottom = 100;
constexpr int kOffsetSliderBottom = 255;

}  // namespace

int frequencySliderPosition(long double setting, long double rangeMinimum,
                            long double rangeMaximum) {
  // Divides by the maximum, not the span: 550 in a range of 100 to 1000 gives 45, and 1000 gives
  // 90.
  return static_cast<int>(
      nearestClamped((setting - rangeMinimum) * 100 / rangeMaximum, 0, kFrequencySliderTop));
}

int amplitudeSliderPosition(long double volts) {
  return kAmplitudeSliderBottom -
         static_cast<int>(nearestClamped(10 * volts, 0, kAmplitudeSliderBottom));
}

int offsetSliderPosition(std::uint8_t offsetCode) {
  return kOffsetSliderBottom - offsetCode;
}

}  // namespace fgx01
