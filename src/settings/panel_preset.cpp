/*
 * Decides whether a preset may be kept, testing its fields in a fixed order and answering with the
 * first one that fails. The texts and the logarithmic flag are not tested, as they hold no code or
 * number with a range.
 */
#include "settings/panel_preset.h"

#include <cmath>
#include <cstdint>

#include "generator/frequency_range.h"
#include "generator/waveform_kind.h"

namespace fgx01 {

namespace {

bool knownWaveform(int code) {
  // A negative code wraps to a large unsigned value, -1 to 4294967295, and so matches no case.
  switch (static_cast<WaveformKind>(static_cast<std::uint32_t>(code))) {
    case WaveformKind::None:
    case WaveformKind::Sine:
    case WaveformKind::Square:
    case WaveformKind::Triangle:
    case WaveformKind::Sweep:
    case WaveformKind::Library:
      return true;
  }
  return false;
}

}  // namespace

Result<void> checkPanelPreset(const PanelPreset& preset) {
  if (!knownWaveform(preset.waveform)) {
    return Failure{"waveform " + std::to_string(preset.waveform) +
                   " is none of 0, 1, 2, 3, 6 and 7"};
  }
  if (frequencyRange(preset.rangeCode) == nullptr) {
    return Failure{"range code " + std::to_string(preset.rangeCode) + " is outside 1 to 8"};
  }
  // Infinity and NaN are refused here, before anything is written.
  if (!std::isfinite(preset.frequency)) return Failure{"the frequency is no finite number"};
  if (!std::isfinite(preset.amplitude)) return Failure{"the amplitude is no finite number"};
  if (preset.offsetCode < 0 || preset.offsetCode > 255) {
    return Failure{"offset code " + std::to_string(preset.offsetCode) + " is outside 0 to 255"};
  }
  return {};
}

}  // namespace fgx01
