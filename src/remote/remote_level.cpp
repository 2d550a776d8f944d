/*
 * Picks the level out of a command's steps, and tests raw slots against the remote range by seeing
 * whether the limiting functions change them.
 */
#include "remote/remote_level.h"

#include <algorithm>

#include "generator/readout_texts.h"
#include "remote/remote_values.h"

namespace fgx01 {

std::optional<LevelSetting> remoteStepsLevel(const RemotePanelSteps& steps) {
  const auto values = std::find_if(steps.begin(), steps.end(), [](const RemotePanelStep& step) {
    return step.action == RemotePanelStep::Action::SetValues;
  });
  if (values == steps.end()) return std::nullopt;
  // SetValues carries the frequency, the offset and the amplitude.
  return LevelSetting{values->values[2], offsetCodeFromVolts(values->values[1])};
}

bool remoteLevelBeyondReach(const Fgx200Snapshot& slots) {
  // The slots hold thousandths: 9000 becomes 9.0 Vpp, which limiting to 8 changes, so the answer
  // is true.
  const double amplitude = slots.amplitude / 1000.0;
  const double offset = slots.offset / 1000.0;
  return limitRemoteAmplitude(amplitude) != amplitude || limitRemoteOffset(offset) != offset;
}

}  // namespace fgx01
