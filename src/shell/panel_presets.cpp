/*
 * Saves the front panel's settings in numbered slots and puts them back. Saving gathers values
 * from the engine's state and the panel's sweep fields into one preset for the store; recalling
 * fetches a slot, loads its library file if it names one, and sets the panel from the rest. The
 * name of the last library file loaded through PanelPresets is remembered, which is how a later
 * save knows what to record.
 */
#include "shell/panel_presets.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/tform1_fgen.h"
#include "generator/generator_limits.h"
#include "generator/generator_state.h"
#include "generator/readout_texts.h"
#include "shell/tform1.h"

namespace fgx01 {

PanelPreset capturePanelPreset(TForm1& panel, std::string name, const QString& libraryFile) {
  const GeneratorState& state = panel.engine().state();
  // Either condition counts as no output: a preset saved with the output off stores waveform 0,
  // whatever kind the state still holds.
  const bool outputOn = !state.outputOff && state.waveformKind != WaveformKind::None;
  PanelPreset preset;
  preset.name = std::move(name);
  preset.waveform = outputOn ? static_cast<int>(state.waveformKind) : 0;
  preset.rangeCode = state.rangeCode;
  preset.frequency = state.frequencySetting;
  preset.amplitude = state.amplitudeSetting;
  preset.offsetCode = state.offsetCode;
  preset.sweepStart = panel.sweepFieldText(FrontPanelActions::SweepField::Start);
  preset.sweepStop = panel.sweepFieldText(FrontPanelActions::SweepField::Stop);
  preset.sweepTime = panel.sweepFieldText(FrontPanelActions::SweepField::Time);
  preset.logarithmic = panel.logarithmicSweep();
  preset.libraryFile = libraryFile.toStdString();
  return preset;
}

bool recallPanelPreset(TForm1& panel, const PanelPreset& preset,
                       const std::function<bool(const QString& fileName)>& loadLibrary) {
  // A preset without a library file counts as loaded; one that names a file fails if there is no
  // loader. The result is only kept for the caller, and the remaining settings are recalled either
  // way.
  const bool loaded = preset.libraryFile.empty() ||
                      (loadLibrary && loadLibrary(QString::fromStdString(preset.libraryFile)));
  // Sweep mode is left and the output switched off before any setting changes, so the new values
  // are not entered into a running sweep.
  if (panel.engine().state().waveformKind == WaveformKind::Sweep) panel.leaveSweepMode();
  panel.switchOutputOff();
  panel.setSweepFieldText(FrontPanelActions::SweepField::Start, preset.sweepStart);
  panel.setSweepFieldText(FrontPanelActions::SweepField::Stop, preset.sweepStop);
  panel.setSweepFieldText(FrontPanelActions::SweepField::Time, preset.sweepTime);
  panel.setLogarithmicSweep(preset.logarithmic);
  panel.selectRange(preset.rangeCode);
  // Presets hold the offset as the generator's code, while setValues takes volts.
  const double offset =
      static_cast<double>(offsetVolts(static_cast<std::uint8_t>(preset.offsetCode)));
  // A presets file is text anyone may edit: the amplitude is limited as the panel's own entry
  // limits it (the frequency is limited to its range by setValues).
  const auto amplitude = static_cast<double>(std::clamp(
      static_cast<long double>(preset.amplitude), kPanelAmplitudeMinimum, kPanelAmplitudeMaximum));
  panel.setValues(preset.frequency, offset, amplitude);
  panel.applyNow();
  return loaded;
}

// The panel is the QObject parent and deletes this object, so the reference to it stays valid for
// the object's life.
PanelPresets::PanelPresets(TForm1& panel, const std::string& presetFile, LibraryLoader loadLibrary)
    : QObject(&panel), panel_(panel), store_(presetFile), loadLibrary_(std::move(loadLibrary)) {}

bool PanelPresets::loadLibrary(const QString& fileName, UserDialogs& boxes) {
  if (!loadLibrary_ || !loadLibrary_(fileName, boxes)) return false;
  // Only a successful load changes the remembered name; after a failed one, save still records the
  // file loaded before.
  libraryFile_ = fileName;
  return true;
}

Result<void> PanelPresets::save(int number, const std::string& name) {
  return store_.save(number, capturePanelPreset(panel_, name, libraryFile_));
}

Result<void> PanelPresets::recall(int number, UserDialogs& boxes) {
  const std::optional<PanelPreset> preset = store_.slot(number);
  if (!preset) {
    // An empty result from the store has two causes, told apart here by the number: outside 1 to
    // kSlots there is no such slot, inside it nothing has been saved.
    if (number < 1 || number > PresetStore::kSlots) {
      return Failure{"there is no preset slot " + std::to_string(number) + "; the slots are 1 to " +
                     std::to_string(PresetStore::kSlots)};
    }
    return Failure{"preset " + std::to_string(number) + " is empty"};
  }
  // Loading goes through the member function, so a recalled library file also becomes the one the
  // next save records. A failure returned here means only the library is lacking; the panel has
  // already been set.
  if (!recallPanelPreset(panel_, *preset, [this, &boxes](const QString& fileName) {
        return loadLibrary(fileName, boxes);
      })) {
    return Failure{"preset " + std::to_string(number) + " was recalled without its library file " +
                   preset->libraryFile + ", which did not load"};
  }
  return {};
}

}  // namespace fgx01
