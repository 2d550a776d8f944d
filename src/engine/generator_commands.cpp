/*
 * Sends the generator its level, frequency and close packets, built from the shared state.
 * asetus() recomputes the level image and Button1Click() then overwrites its flag bytes, so the
 * flags follow the state at the moment of sending.
 */
#include "engine/generator_commands.h"

#include "engine/frequency_programming.h"
#include "engine/generator_packets.h"
#include "engine/level_calibration.h"

GeneratorCommands::GeneratorCommands(GeneratorState& state, HidLink& link)
    : state_(state), link_(link) {}

bool GeneratorCommands::maySend() const {
  return !closed_ && !state_.demoMode && link_.deviceOpen();
}

void GeneratorCommands::Button1Click() {
  if (!maySend()) return;
  state_.levelImage[3] = state_.sweepRunning ? 1 : 0;
  state_.levelImage[4] = state_.outputOff ? 0 : 1;
  state_.levelImage[5] = static_cast<std::uint8_t>(waveformCode(state_.waveformKind));
  link_.USBWrite(buildLevelPacket(state_.levelImage));
}

void GeneratorCommands::Button2Click() {
  if (!maySend()) return;
  link_.USBWrite(buildFrequencyPacket(computeFrequencyProgram(state_)));
}

void GeneratorCommands::asetus() {
  computeLevelImage(state_);
  Button1Click();
}

void GeneratorCommands::sendCloseCommand() {
  const std::uint8_t command[] = {kCloseCommand};
  link_.USBWrite(command);
  // Set after the write, and from then on maySend() holds back the level and frequency packets.
  closed_ = true;
}
