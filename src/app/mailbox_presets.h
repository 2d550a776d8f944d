#pragma once

#include <functional>

namespace fgx01 {

class GeneratorCommands;
class PanelPresets;
class SharedBlock;

// The mailbox's preset commands (runPresetCommand), with one more result: a recall that an
// output limit cut ends with remote_slots::kPresetLimited instead of done.
std::function<void(int command, int argument)> mailboxPresetCommands(
    PanelPresets& presets, SharedBlock& mailbox, const GeneratorCommands& commands);

}  // namespace fgx01
