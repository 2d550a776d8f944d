#pragma once

#include <QSocketNotifier>
#include <memory>

#include "hotplug/hotplug_watcher.h"

struct udev;
struct udev_monitor;

namespace fgx01 {

enum class HotplugEvent { None, Added, Removed };

// What a udev event of the hidraw subsystem means to the link: "add", and "change" (which a rule
// granting access produces), ask for a new search; "remove" names the node that is gone. Events
// without an action or a device node mean nothing.
HotplugEvent hotplugEventOf(const char* action, const char* devnode);

// A udev monitor on the hidraw subsystem; its socket is read by the event loop. It announces the
// events udevd sends after its rules ran, so an added node already has its access rights.
class UdevWatcher : public HotplugWatcher {
  Q_OBJECT

 public:
  // The watcher, or nullptr when libudev fails (reported, area Hid).
  static std::unique_ptr<UdevWatcher> create();
  ~UdevWatcher() override;

  void start() override;

 private:
  struct UdevUnref {
    void operator()(udev* context) const;
  };
  struct MonitorUnref {
    void operator()(udev_monitor* monitor) const;
  };
  using Context = std::unique_ptr<udev, UdevUnref>;
  using Monitor = std::unique_ptr<udev_monitor, MonitorUnref>;

  UdevWatcher(Context context, Monitor monitor);
  void receivePending();

  // In this order, so that the notifier goes before the socket and the monitor before its context.
  Context context_;
  Monitor monitor_;
  QSocketNotifier notifier_;
};

}  // namespace fgx01
