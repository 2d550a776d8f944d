#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "core/result.h"
#include "settings/panel_preset.h"
#include "settings/preset_store.h"

class TForm1;

namespace fgx01 {

class UserDialogs;

// Loads a library waveform file into the tables, its boxes going to boxes; false when it does
// not load.
using LibraryLoader = std::function<bool(const QString& fileName, UserDialogs& boxes)>;

// The front panel as a preset named name: the waveform while the output is on (none while it is
// off), the range, frequency, amplitude, offset, sweep fields and Lin/Log as the panel holds them,
// and libraryFile.
PanelPreset capturePanelPreset(TForm1& panel, std::string name, const QString& libraryFile);

// Puts preset on the panel with the output off: a preset never switches an output on. A library
// file it names is loaded first, through loadLibrary. Returns whether that file loaded (true when
// it names none).
bool recallPanelPreset(TForm1& panel, const PanelPreset& preset,
                       const std::function<bool(const QString& fileName)>& loadLibrary);

// The presets of the Presets menu and of fgx01ctl: the presets file, and the library file that
// any part of the program last loaded into the tables, which a saved preset names.
class PanelPresets : public QObject {
  Q_OBJECT

 public:
  PanelPresets(TForm1& panel, const std::string& presetFile, LibraryLoader loadLibrary);

  PresetStore& store() { return store_; }

  // Loads through the loader given, its boxes going to boxes; a file that loaded is the one the
  // next save names.
  bool loadLibrary(const QString& fileName, UserDialogs& boxes);
  // Stores the panel as it is, named name, in slot number (1..9).
  Result<void> save(int number, const std::string& name);
  // Recalls slot number (1..9). Fails for an empty slot or another number, and when the preset's
  // library file did not load (the rest is recalled all the same). The library file's boxes go to
  // boxes: userDialogs() for the user's own recall, the caller's own for a remote one.
  Result<void> recall(int number, UserDialogs& boxes);

 private:
  TForm1& panel_;
  PresetStore store_;
  LibraryLoader loadLibrary_;
  QString libraryFile_;
};

}  // namespace fgx01
