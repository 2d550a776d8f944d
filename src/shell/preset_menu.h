#pragma once

#include <QObject>
#include <array>
#include <string>

#include "settings/preset_store.h"

class QAction;
class QMenu;
class TForm1;

namespace fgx01 {

class PanelPresets;

// The main window's Presets menu, before Help: Save Preset, Recall Preset and Clear Preset, each
// with the nine slots, captioned with their names. The captions are read from the file afresh
// whenever the menu opens, since another program may have saved since; reading never writes it.
// Saving asks for the name, starting with the slot's old one. Empty slots cannot be recalled.
// Clearing asks nothing, as no other action of the program asks before it acts. Failures, and
// entries of the file that cannot be read (which stay in it as they are), are told in boxes.
class PresetMenu : public QObject {
  Q_OBJECT

 public:
  PresetMenu(TForm1& window, PanelPresets& presets);

  QMenu* Presets;
  QMenu* SavePreset;
  QMenu* RecallPreset;
  QMenu* ClearPreset;
  // Slot 1 at index 0.
  std::array<QAction*, PresetStore::kSlots> SaveItems{};
  std::array<QAction*, PresetStore::kSlots> RecallItems{};
  std::array<QAction*, PresetStore::kSlots> ClearItems{};

  // Captions the slots' items from the file as it is now.
  void refresh();

  void saveClick(int number);
  void recallClick(int number);
  void clearClick(int number);

 private:
  // Reads the file and tells a problem with it in a box, unless the same one was told last;
  // the presets as read.
  PresetStore::Contents readTellingProblems();

  TForm1& window_;
  PanelPresets& presets_;
  std::string toldProblem_;
};

}  // namespace fgx01
