#pragma once

#include <optional>

#include "generator/output_limits.h"
#include "remote/fgx200_decision.h"

namespace fgx01 {

// What a remote command asks of the output level, for the output limits.

// The amplitude and offset the steps set (their SetValues step), as a level packet carries them;
// none when the steps set no level (the output off, a hold).
std::optional<LevelSetting> remoteStepsLevel(const RemotePanelSteps& steps);

// Whether the slots ask for an amplitude or an offset beyond what the remote control sets
// (0.2 to 8 Vpp, -2.5 to 2.5 V), which it otherwise keeps inside that reach.
bool remoteLevelBeyondReach(const Fgx200Snapshot& slots);

}  // namespace fgx01
