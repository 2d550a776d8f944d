#pragma once

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <set>
#include <string>

#include "device/hid_bus.h"
#include "hotplug/hotplug_watcher.h"

namespace fgx01 {

// Lists the bus on a timer and compares the paths with the previous list: every vanished path is
// announced on its own, any number of new paths as one interfaceAdded per tick.
class BusPollWatcher : public HotplugWatcher {
  Q_OBJECT

 public:
  BusPollWatcher(HidBus& bus, std::chrono::milliseconds interval);
  // Lists the bus whenever an entry of one of folders comes or goes instead of on the timer; when
  // a folder cannot be watched, the timer stays (its changes would be missed otherwise).
  BusPollWatcher(HidBus& bus, const QStringList& folders,
                 std::chrono::milliseconds fallbackInterval);

  // Lists the bus at once as the baseline, then every interval or on every change of the folder.
  void start() override;
  // Drops path from the last list and lists the bus again soon (queued, never inside the caller),
  // since the folder may not change again: a generator back already is announced then.
  void forget(const std::string& path) override;

  std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

 private:
  std::set<std::string> listedPaths() const;
  void poll();

  HidBus& bus_;
  QTimer timer_{this};
  QFileSystemWatcher folderWatch_{this};
  bool folderWatched_ = false;
  std::set<std::string> known_;
  bool started_ = false;
};

}  // namespace fgx01
