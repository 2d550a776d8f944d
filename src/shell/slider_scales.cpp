#include <QSlider>
#include <algorithm>

#include "engine/tform1_fgen.h"
#include "generator/frequency_range.h"
#include "generator/generator_limits.h"
#include "generator/readout_texts.h"
#include "generator/slider_positions.h"
#include "shell/panel_accessibles.h"
#include "shell/tform1.h"

using namespace fgx01;

// Each slider reads as what its readout shows: the values come from the engine's state, which
// the slider's own handler has just set, and a value set from outside goes to the slider position
// that stands for it, so the slider's handler does the rest as for a drag.
void TForm1::scaleSliders() {
  new SliderScale(
      TrackBar4, Image5,
      [this] {
        const GeneratorState& s = engine_->state();
        const auto hertz = [&s](long double setting) {
          return static_cast<double>(frequencyInHertz(s.rangeCode, setting));
        };
        // One position is a tenth of the range's bottom.
        return SliderScale::Reading{hertz(s.frequencySetting), hertz(s.rangeMinimum),
                                    hertz(s.rangeMaximum), hertz(s.rangeMinimum / 10)};
      },
      [this](double hertz) {
        const GeneratorState& s = engine_->state();
        return frequencySliderPosition(frequencyInRangeUnit(hertz, s.rangeCode), s.rangeMinimum,
                                       s.rangeMaximum);
      });
  new SliderScale(
      TrackBar7, Image8,
      [this] {
        return SliderScale::Reading{engine_->state().amplitudeSetting,
                                    static_cast<double>(kPanelAmplitudeMinimum),
                                    static_cast<double>(kPanelAmplitudeMaximum), 0.1};
      },
      [](double volts) { return amplitudeSliderPosition(volts); });
  new SliderScale(
      TrackBar6, Image7,
      [this] {
        // The readout shows at most 2.50 V, as it does for the top code's 2.52 V.
        const long double volts =
            std::min(offsetVolts(engine_->state().offsetCode), kOffsetFullScaleVolts);
        return SliderScale::Reading{
            static_cast<double>(volts), static_cast<double>(-kOffsetFullScaleVolts),
            static_cast<double>(kOffsetFullScaleVolts),
            static_cast<double>(kOffsetFullScaleVolts / kOffsetCodeFullScaleSteps)};
      },
      [](double volts) { return offsetSliderPosition(offsetCodeFromVolts(volts)); });
}
