/*
 * Turns the shared generator state into packets and writes them to the link. Level changes enter
 * through asetus, which applies the limits, recomputes the image and ends in Button1Click.
 * Button2Click sends the frequency and consults the last level packet written, not the state,
 * which may already name the next waveform.
 */
#include "generator/generator_commands.h"

#include "generator/frequency_programming.h"
#include "generator/generator_limits.h"
#include "generator/generator_packets.h"
#include "generator/level_calibration.h"

namespace fgx01 {

GeneratorCommands::GeneratorCommands(GeneratorState& state, HidLink& link)
    : state_(state), link_(link) {}

bool GeneratorCommands::maySend() const {
  return !closed_ && !state_.demoMode && link_.deviceOpen();
}

void GeneratorCommands::Button1Click() {
  if (!maySend()) {
    noteHeldBack();
    return;
  }
  state_.levelImage[3] = state_.sweepRunning ? 1 : 0;
  state_.levelImage[4] = state_.outputOff ? 0 : 1;
  state_.levelImage[5] = static_cast<std::uint8_t>(waveformCode(state_.waveformKind));
  lastLevel_ = buildLevelPacket(state_.levelImage);
  levelWritten_ = true;
  link_.USBWrite(lastLevel_);
}

void GeneratorCommands::Button2Click() {
  if (!maySend()) {
    noteHeldBack();
    return;
  }
  const FrequencyProgram program = computeFrequencyProgram(state_);
  const bool squareOn = levelWritten_ &&
                        lastLevel_[kLevelWaveformByte] == waveformCode(WaveformKind::Square) &&
                        lastLevel_[kLevelOutputEnabledByte] == 1;
  // Words are compared, not hertz, so a frequency that rounds to the 100 kHz word still passes.
  if (squareOn && program.frequencyWord > frequencyWord(kSquareMaximumHz)) {
    // Changing the stored copy keeps it equal to what was sent, so a second call does not switch
    // off again. The state is untouched, and the next level packet sets the output from it.
    lastLevel_[kLevelOutputEnabledByte] = 0;
    link_.USBWrite(lastLevel_);
  }
  link_.USBWrite(buildFrequencyPacket(program));
}

void GeneratorCommands::asetus() {
  const LevelSetting wanted{state_.amplitudeSetting, state_.offsetCode};
  const LimitedLevel limited = limitLevel(wanted, lastSetting_.value_or(wanted), limits_);
  lastSetting_ = limited.level;
  if (limited.cut != LimitCut::None) {
    // The cut values must be in the state before the listener runs and before the image is
    // computed from them.
    state_.amplitudeSetting = limited.level.amplitude;
    state_.offsetCode = limited.level.offsetCode;
    ++limitCuts_;
    lastCut_ = limited;
    if (limitListener_) limitListener_(limited);
  }
  computeLevelImage(state_);
  Button1Click();
}

void GeneratorCommands::sendCloseCommand() {
  const std::uint8_t command[] = {kCloseCommand};
  link_.USBWrite(command);
  closed_ = true;
}

}  // namespace fgx01
