/*
 * Carries a preset command from the mailbox to the preset store or the panel and puts a result
 * code back. Other commands return at once and leave the result slot alone; after that check each
 * path ends in one call of finish, which reports first and sets the code last. A recall also
 * gathers the texts of captured boxes and compares the count of limit cuts.
 */
#include "shell/preset_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/diagnostics.h"
#include "generator/generator_commands.h"
#include "remote/remote_slots.h"
#include "remote/remote_values.h"
#include "remote/shared_block.h"
#include "shell/panel_presets.h"
#include "widgets/captured_dialogs.h"

namespace fgx01 {

namespace {

// The default stands for clear, which holds because runPresetCommand turns other commands away
// before finish asks for a name.
std::string commandName(int command) {
  switch (command) {
    case remote_slots::kPresetSaveCommand:
      return "save";
    case remote_slots::kPresetRecallCommand:
      return "recall";
    default:
      return "clear";
  }
}

}  // namespace

void runPresetCommand(PanelPresets& presets, SharedBlock& mailbox,
                      const GeneratorCommands& commands, int command, int argument) {
  if (command != remote_slots::kPresetSaveCommand &&
      command != remote_slots::kPresetRecallCommand &&
      command != remote_slots::kPresetClearCommand) {
    return;
  }
  // A failure text is reported whatever the code, so a recall that ends as done still leaves a
  // report when a box was captured.
  const auto finish = [&](std::int32_t result, const std::string& failure) {
    if (!failure.empty()) {
      reportFailure(DiagnosticArea::Remote, "remote preset " + commandName(command) + " " +
                                                std::to_string(argument) + ": " + failure);
    }
    mailbox.set(remote_slots::kPresetResult, result);
  };
  // Must come before the slot is used as an index: argument 0 would become a huge std::size_t
  // below.
  if (argument < 1 || argument > PresetStore::kSlots) {
    finish(remote_slots::kPresetNoSuchSlot, "there is no preset slot " + std::to_string(argument));
    return;
  }
  if (command == remote_slots::kPresetSaveCommand) {
    const std::optional<std::string> name = remotePresetName(mailbox);
    if (!name) {
      finish(remote_slots::kPresetBadName,
             "the name's length " + std::to_string(mailbox.get(remote_slots::kPresetNameLength)) +
                 " is outside 0 to " + std::to_string(remote_slots::kLongestPresetName));
      return;
    }
    const Result<void> saved = presets.save(argument, *name);
    finish(saved ? remote_slots::kPresetDone : remote_slots::kPresetNotStored, saved.reason());
    return;
  }
  if (command == remote_slots::kPresetClearCommand) {
    const Result<void> cleared = presets.store().clear(argument);
    finish(cleared ? remote_slots::kPresetDone : remote_slots::kPresetNotStored, cleared.reason());
    return;
  }
  // An empty slot is told apart here, since a failure of recall() further down is passed on as
  // kPresetLibraryMissing.
  const PresetStore::Contents contents = presets.store().read();
  if (!contents.presets[static_cast<std::size_t>(argument - 1)]) {
    const std::string empty = "preset " + std::to_string(argument) + " is empty";
    finish(remote_slots::kPresetEmpty,
           contents.problem.empty() ? empty : empty + " or cannot be read: " + contents.problem);
    return;
  }
  CapturedDialogs boxes;
  // Compared with the count after the recall: 4 before and 5 after means a cut.
  const std::uint64_t cutsBefore = commands.limitCuts();
  const Result<void> recalled = presets.recall(argument, boxes);
  std::string failure = recalled.reason();
  for (const QString& text : boxes.texts()) {
    failure += (failure.empty() ? "" : "; ") + text.simplified().toStdString();
  }
  const bool cut = commands.limitCuts() != cutsBefore;
  // A failed recall outranks a cut, so kPresetLimited implies that recall() succeeded.
  finish(!recalled ? remote_slots::kPresetLibraryMissing
         : cut     ? remote_slots::kPresetLimited
                   : remote_slots::kPresetDone,
         failure);
}

}  // namespace fgx01
