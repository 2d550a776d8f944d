#include "app/front_panel_assembly.h"

#include <QDir>
#include <QFile>

#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "hotplug/hotplug_watcher.h"
#include "remote/remote_blocks.h"
#include "scpi/scpi_service.h"
#include "shell/help_viewer.h"
#include "shell/library_folder.h"
#include "shell/panel_presets.h"
#include "shell/preset_commands.h"
#include "shell/preset_menu.h"
#include "widgets/user_dialogs.h"
#include "windows/fgx200_poller.h"
#include "windows/library_loader.h"
#include "windows/sweep_toggle.h"
#include "windows/tform8.h"
#include "windows/tform900.h"
#include "windows/tformx1.h"

namespace fgx01 {

namespace {

// The serial number field of *IDN?. The link has taken a generator once it has a path: from then
// on the program holds it, pulled out or not, and names it by its serial number, or "0" when it
// has none. Before, the program is a demonstration and says so.
std::string identitySerial(const HidLink& link) {
  if (link.devicePath().empty()) return "DEMO";
  return link.deviceSerial().empty() ? "0" : link.deviceSerial();
}

}  // namespace

FrontPanel buildFrontPanel(HidLink& link, const ProgramFolders& folders, RemoteBlocks* remote,
                           HotplugWatcher* watcher) {
  auto window = std::make_unique<TForm1>(link, folders);
  TForm1* const parent = window.get();
  // The engine object exists from here on, but it initialises itself last, once every window it
  // writes into is there.
  auto* engine = new TForm1_fgen(window->frontPanelControls(), link, parent);
  TForm1::Windows windows;
  windows.engine = engine;
  windows.makeFineTune = [engine, parent] { return new TForm8(*engine, parent); };
  windows.sweepToggle = new TBtnBottomDlg1_fgen(*engine, parent);
  engine->setSweepToggle(windows.sweepToggle);
  windows.makeWaveSequence = [parent, program = folders.program] {
    auto* sequence = new TForm900(*parent, parent);
    QObject::connect(sequence, &TForm900::helpRequested, parent,
                     [program] { startHelp(program, kWaveSequenceHelpContext); });
    return sequence;
  };
  // Every library load goes through the presets, so that a saved preset names the file loaded.
  auto* presets = new PanelPresets(
      *window,
      QFile::encodeName(QDir(folders.settings).filePath(QStringLiteral("FGX01-presets.ini")))
          .toStdString(),
      [parent, engine, folders](const QString& name, UserDialogs& boxes) {
        return file3_count(engine->tables(), libraryFolderBase(folders), name, parent, boxes);
      });
  if (remote != nullptr) {
    windows.mailbox = new TFormx1(remote->MXS200Data(), parent, parent);
    windows.mailbox->otherCommand = [presets, mailbox = &remote->MXS200Data(),
                                     commands = &engine->commands()](int command, int argument) {
      runPresetCommand(*presets, *mailbox, *commands, command, argument);
    };
    // "FGX200Data" has no way to carry a text back: its library file's boxes are the user's.
    windows.remote = new Fgx200Poller(
        remote->FGX200Data(), *window, engine->commands(),
        [presets](const QString& name) { return presets->loadLibrary(name, userDialogs()); },
        parent);
  }
  window->attach(windows);
  if (watcher != nullptr) {
    QObject::connect(watcher, &HotplugWatcher::interfaceAdded, parent,
                     &TForm1::generatorInterfaceAdded);
    QObject::connect(watcher, &HotplugWatcher::interfaceRemoved, parent,
                     &TForm1::generatorInterfaceRemoved);
    QObject::connect(parent, &TForm1::probeDone, watcher, [watcher] { watcher->start(); });
  }
  new PresetMenu(*window, *presets);
  auto* const scpi = new ScpiService(
      *window, link,
      [presets](const QString& name, UserDialogs& boxes) {
        return presets->loadLibrary(name, boxes);
      },
      presets->store(), [&link] { return identitySerial(link); });
  scpi->serveInstance(remote != nullptr ? remote->instance() : 1);
  engine->FormCreate();
  if (windows.remote != nullptr) windows.remote->Timer5.start();
  return {std::move(window), scpi};
}

}  // namespace fgx01
