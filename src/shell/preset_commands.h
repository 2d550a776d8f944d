#pragma once

namespace fgx01 {

class GeneratorCommands;
class PanelPresets;
class SharedBlock;

// Carries out a preset command of the "MXS200Data" mailbox (remote_slots.h: save, recall or clear
// of the preset the argument numbers; other commands are not for it) and writes how it ended into
// the mailbox's result slot. No one need be at the screen: a failure, and any box a library file
// would have shown, is reported (area Remote) instead of shown. A recall that an output limit
// cut (commands counts the cuts) ends with remote_slots::kPresetLimited instead of done.
void runPresetCommand(PanelPresets& presets, SharedBlock& mailbox,
                      const GeneratorCommands& commands, int command, int argument);

}  // namespace fgx01
