/*
 * Chooses how changes of the HID bus are noticed: by a udev monitor if the control file exists and
 * the monitor can be made, otherwise by listing the bus. The watchers are returned idle, so the
 * caller connects the signals and then calls start().
 */
#include "hotplug/hotplug_watcher.h"

#include <unistd.h>

#include "hotplug/hotplug_poll.h"
#include "hotplug/hotplug_udev.h"

namespace fgx01 {

bool udevIsRunning(const char* controlPath) {
  // F_OK asks only whether the file exists, so one this user may not open counts too.
  return ::access(controlPath, F_OK) == 0;
}

std::unique_ptr<HotplugWatcher> watchHidraw(HidBus& bus, const char* udevControlPath) {
  if (udevIsRunning(udevControlPath)) {
    if (std::unique_ptr<UdevWatcher> watcher = UdevWatcher::create()) return watcher;
  }
  return pollBus(bus, kHotplugPollInterval);
}

std::unique_ptr<HotplugWatcher> pollBus(HidBus& bus, std::chrono::milliseconds interval) {
  return std::make_unique<BusPollWatcher>(bus, interval);
}

std::unique_ptr<HotplugWatcher> watchBusFolder(HidBus& bus, const QStringList& folders,
                                               std::chrono::milliseconds fallbackInterval) {
  return std::make_unique<BusPollWatcher>(bus, folders, fallbackInterval);
}

}  // namespace fgx01
