#pragma once

namespace fgx01 {

class PanelPresets;
class SharedBlock;

// Carries out a preset command of the "MXS200Data" mailbox (remote_slots.h: save, recall or clear
// of the preset the argument numbers; other commands are not for it) and writes how it ended into
// the mailbox's result slot. No one need be at the screen: a failure, and any box a library file
// would have shown, is reported (area Remote) instead of shown.
void runPresetCommand(PanelPresets& presets, SharedBlock& mailbox, int command, int argument);

}  // namespace fgx01
