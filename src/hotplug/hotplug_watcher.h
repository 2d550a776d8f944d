#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <string>

#include "device/hid_bus.h"

namespace fgx01 {

// Tells the link when HID interfaces come and go, so that it can search again or drop the handles
// of a generator that was unplugged. It does not look at vendor or product ids: the link matches.
class HotplugWatcher : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Starts watching; the signals come from the event loop of the thread the watcher lives in.
  virtual void start() = 0;
  // The link lost the interface at path without this watcher announcing it (a write failed): the
  // next sighting of path must count as an addition. A udev monitor is told of every removal and
  // addition by udev itself, so by default nothing is done.
  virtual void forget(const std::string& /*path*/) {}

 signals:
  // Something was added (or its access changed): search the bus again.
  void interfaceAdded();
  // The interface at path, as the bus lists it (file-system bytes), is gone.
  void interfaceRemoved(const QByteArray& path);
};

// The file udevd creates when it runs (systemd tells a running udev by the same file).
inline constexpr const char* kUdevControlPath = "/run/udev/control";

// The interval of the poll used where udev cannot tell.
inline constexpr std::chrono::milliseconds kHotplugPollInterval{2000};

// Whether a udev daemon runs, so that a udev monitor will get events; in containers and minimal
// systems the monitor can be made but stays silent.
bool udevIsRunning(const char* controlPath = kUdevControlPath);

// The watcher for the hidraw nodes of bus: a udev monitor when udev runs, otherwise (or when
// libudev fails, which is reported) a poll of bus every kHotplugPollInterval. The caller owns the
// watcher; bus must outlive it.
std::unique_ptr<HotplugWatcher> watchHidraw(HidBus& bus,
                                            const char* udevControlPath = kUdevControlPath);

// A watcher that lists bus every interval and compares the paths with the last list. start()
// lists the bus once as the baseline, so what was already there is never announced.
std::unique_ptr<HotplugWatcher> pollBus(HidBus& bus, std::chrono::milliseconds interval);

// A watcher that lists bus whenever an entry of one of folders comes or goes (inotify), so that
// nothing runs while nothing changes; every fallbackInterval when a folder cannot be watched.
std::unique_ptr<HotplugWatcher> watchBusFolder(HidBus& bus, const QStringList& folders,
                                               std::chrono::milliseconds fallbackInterval);

}  // namespace fgx01
