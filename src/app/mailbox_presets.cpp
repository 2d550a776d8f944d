#include "app/mailbox_presets.h"

#include <cstdint>
#include <memory>

#include "generator/generator_commands.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "shell/preset_commands.h"

namespace fgx01 {

std::function<void(int, int)> mailboxPresetCommands(PanelPresets& presets, SharedBlock& mailbox,
                                                    const GeneratorCommands& commands) {
  // A recall writes its result into a block of this program's own first, so that the client
  // reads it once, as it ends: never "done" before "cut by a limit".
  std::shared_ptr<SharedBlock> recallResult;
  if (auto made = SharedBlock::inMemory("MXS200Data-recall", mailbox.size(),
                                        "the result of a preset recall before it is told")) {
    recallResult = std::move(*made);
  }
  return [&presets, &mailbox, &commands, recallResult](int command, int argument) {
    if (command != remote_slots::kPresetRecallCommand || !recallResult) {
      runPresetCommand(presets, mailbox, command, argument);
      return;
    }
    const std::uint64_t cutsBefore = commands.limitCuts();
    runPresetCommand(presets, *recallResult, command, argument);
    std::int32_t result = recallResult->get(remote_slots::kPresetResult);
    if (result == remote_slots::kPresetDone && commands.limitCuts() != cutsBefore) {
      result = remote_slots::kPresetLimited;
    }
    mailbox.set(remote_slots::kPresetResult, result);
  };
}

}  // namespace fgx01
