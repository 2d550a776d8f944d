#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "settings/panel_preset.h"
#include "settings/replaced_file.h"
#include "settings/settings_file.h"

namespace fgx01 {

// The presets file ("FGX01-presets.ini" in the settings folder, format in preset_text.h) that
// the Presets menu, *SAV/*RCL and fgx01ctl share. Nothing is cached: every read loads the file
// afresh, since another program may have saved a preset since.
class PresetStore {
 public:
  static constexpr int kSlots = kPresetSlots;  // slots 1..kSlots
  // The settings file's limit: a larger file is neither read (no presets) nor rewritten.
  static constexpr std::uint64_t kFileByteLimit = SettingsFile::kFileByteLimit;
  // How long a save waits for another program's save to the same file before it fails.
  static constexpr int kLockWaitMilliseconds = 2000;
  // Saves lock the file named as the presets file with this added ("FGX01-presets.ini.lock"),
  // mode 0600.
  static constexpr const char* kLockSuffix = ".lock";

  // Binds to the full file path; the disk is not touched until the first read or write.
  explicit PresetStore(std::string filePath);

  const std::string& path() const { return file_.path(); }

  // Every slot as stored, slot 1 at index 0. A missing file holds no presets; a file that is no
  // regular file (a FIFO, a device), is larger than kFileByteLimit or cannot be read gives no
  // presets either, without waiting on it; a slot with an entry that is missing, damaged or out
  // of range is empty.
  std::array<std::optional<PanelPreset>, kSlots> load() const;

  // The presets as load() gives them; the slots whose sections are there but cannot be read; and
  // why some of the file could not be read: empty when every preset section in it reads whole
  // (or there is no file), otherwise the file's path and the reason: the file itself cannot be
  // read, or which slots' entries cannot, and why.
  struct Contents {
    std::array<std::optional<PanelPreset>, kSlots> presets;
    std::vector<int> unreadable;
    std::string problem;
  };
  Contents read() const;

  // Slot number (1..kSlots) as load() gives it; nullopt for an empty slot or another number.
  std::optional<PanelPreset> slot(int number) const;

  // Stores preset in slot number (1..kSlots). The file is read again right before it is written,
  // so every other slot, and every byte outside the slot's section, stays as it is on disk then;
  // the new file replaces the old one in a single rename, so a failure leaves the old file as it
  // was. Saves through other PresetStores to the same file, in this or another process of the
  // user, wait for each other (kLockWaitMilliseconds at most). A symbolic link is written through.
  // Fails with the reason for a number out of range, a preset that checkPanelPreset() refuses, a
  // file that cannot be read or written (the step and the system's text); file failures are also
  // reported (area Settings).
  Result<void> save(int number, const PanelPreset& preset);

  // Empties slot number (1..kSlots) the same way; an empty slot stays as it is, a missing file
  // is not created.
  Result<void> clear(int number);

 private:
  Result<void> store(int number, const PanelPreset* preset);
  Result<void> storeReported(int number, const PanelPreset* preset, const char* action);

  ReplacedFile file_;
};

}  // namespace fgx01
