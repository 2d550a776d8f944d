#include "hotplug/hotplug_poll.h"

#include <QMetaObject>
#include <algorithm>
#include <iterator>
#include <vector>

namespace fgx01 {

BusPollWatcher::BusPollWatcher(HidBus& bus, std::chrono::milliseconds interval) : bus_(bus) {
  timer_.setInterval(interval);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &BusPollWatcher::poll);
}

BusPollWatcher::BusPollWatcher(HidBus& bus, const QStringList& folders,
                               std::chrono::milliseconds fallbackInterval)
    : BusPollWatcher(bus, fallbackInterval) {
  QStringList distinct = folders;
  distinct.removeDuplicates();
  // A folder named twice would count as one that cannot be watched.
  if (distinct.isEmpty() || !folderWatch_.addPaths(distinct).isEmpty()) return;
  folderWatched_ = true;
  connect(&folderWatch_, &QFileSystemWatcher::directoryChanged, this, &BusPollWatcher::poll);
}

void BusPollWatcher::start() {
  known_ = listedPaths();
  started_ = true;
  if (!folderWatched_) timer_.start();
}

void BusPollWatcher::forget(const std::string& path) {
  if (!started_) return;
  known_.erase(path);
  QMetaObject::invokeMethod(this, &BusPollWatcher::poll, Qt::QueuedConnection);
}

std::set<std::string> BusPollWatcher::listedPaths() const {
  std::set<std::string> paths;
  for (const HidInterfaceInfo& info : bus_.enumerate()) paths.insert(info.path);
  return paths;
}

void BusPollWatcher::poll() {
  std::set<std::string> listed = listedPaths();
  std::vector<std::string> removed;
  std::set_difference(known_.begin(), known_.end(), listed.begin(), listed.end(),
                      std::back_inserter(removed));
  const bool added = !std::includes(known_.begin(), known_.end(), listed.begin(), listed.end());
  known_ = std::move(listed);
  // Removals first: a generator that came back on another node between two ticks loses its old
  // handles before the search finds the new node.
  for (const std::string& path : removed) emit interfaceRemoved(QByteArray::fromStdString(path));
  if (added) emit interfaceAdded();
}

}  // namespace fgx01
