#pragma once

#include <memory>

#include "shell/program_folders.h"
#include "shell/tform1.h"

namespace fgx01 {

class HidLink;
class HotplugWatcher;
class RemoteBlocks;
class ScpiService;

// What buildFrontPanel() made that the program works with afterwards. The window owns every
// other object; the pointers stay valid as long as it lives.
struct FrontPanel {
  std::unique_ptr<TForm1> window;
  ScpiService* scpi = nullptr;
};

// Builds the main window and every object that works with it, in start-up order: the main window
// (which reads its settings and starts the start-up timer), the engine object, Fine Tune, the
// sweep toggle, Wave Sequence, the remote pollers, the SCPI service (not listening yet; see
// ScpiService), and last the engine's own initialisation,
// which writes into the main window's controls. Everything else is a child of the window.
// remote may be null: the window then runs without the remote-control pollers, as the first
// instance (the SCPI server's port follows the blocks' instance). watcher, when
// given, starts with the start-up probe and tells the window of the generator plugged in and
// pulled out.
FrontPanel buildFrontPanel(HidLink& link, const ProgramFolders& folders,
                           RemoteBlocks* remote = nullptr, HotplugWatcher* watcher = nullptr);

}  // namespace fgx01
