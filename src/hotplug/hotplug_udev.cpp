/*
 * Turns udev's hidraw events into the watcher's signals. create() builds a context and a netlink
 * monitor and, once every libudev call has succeeded, hands both to the constructor, which ties
 * the monitor's socket to a notifier that is still disabled. start() enables the notifier; from
 * then on the event loop calls receivePending() when the socket is readable, and hotplugEventOf()
 * decides which signal, if any, an event becomes.
 */
#include "hotplug/hotplug_udev.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "core/diagnostics.h"

namespace fgx01 {

HotplugEvent hotplugEventOf(const char* action, const char* devnode) {
  // Null is sorted out first, because a string_view must not be built from a null pointer.
  if (action == nullptr || devnode == nullptr || *devnode == '\0') return HotplugEvent::None;
  const std::string_view name = action;
  if (name == "add" || name == "change") return HotplugEvent::Added;
  if (name == "remove") return HotplugEvent::Removed;
  return HotplugEvent::None;
}

void UdevWatcher::UdevUnref::operator()(udev* context) const {
  udev_unref(context);
}

void UdevWatcher::MonitorUnref::operator()(udev_monitor* monitor) const {
  udev_monitor_unref(monitor);
}

namespace {

// libudev returns a negative errno, or sets errno and returns nullptr.
void reportUdevFailure(const char* call, int error) {
  // With errno still 0 the text would read as success, so EIO stands in.
  const char* reason = std::strerror(error != 0 ? error : EIO);
  reportFailure(DiagnosticArea::Hid,
                std::string(call) + " failed: " + reason + "; polling the HID bus instead");
}

}  // namespace

std::unique_ptr<UdevWatcher> UdevWatcher::create() {
  // Cleared so that an error left by an earlier call is not reported as the cause.
  errno = 0;
  Context context(udev_new());
  if (!context) {
    reportUdevFailure("udev_new", errno);
    return nullptr;
  }
  errno = 0;
  Monitor monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
  if (!monitor) {
    reportUdevFailure("udev_monitor_new_from_netlink", errno);
    return nullptr;
  }
  // The filter is set before receiving is enabled, so that events of other subsystems do not queue
  // up in the socket.
  if (const int error =
          udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
      error < 0) {
    reportUdevFailure("udev_monitor_filter_add_match_subsystem_devtype", -error);
    return nullptr;
  }
  if (const int error = udev_monitor_enable_receiving(monitor.get()); error < 0) {
    reportUdevFailure("udev_monitor_enable_receiving", -error);
    return nullptr;
  }
  return std::unique_ptr<UdevWatcher>(new UdevWatcher(std::move(context), std::move(monitor)));
}

// The descriptor comes from monitor_, not from the parameter, which is already moved from when
// notifier_ is initialised.
UdevWatcher::UdevWatcher(Context context, Monitor monitor)
    : context_(std::move(context)),
      monitor_(std::move(monitor)),
      notifier_(udev_monitor_get_fd(monitor_.get()), QSocketNotifier::Read, this) {
  notifier_.setEnabled(false);
  connect(&notifier_, &QSocketNotifier::activated, this, &UdevWatcher::receivePending);
}

UdevWatcher::~UdevWatcher() = default;

// Events that came after create() wait in the socket and are delivered once started.
void UdevWatcher::start() {
  notifier_.setEnabled(true);
}

// The socket does not block: receiving stops when nothing is pending.
void UdevWatcher::receivePending() {
  while (udev_device* device = udev_monitor_receive_device(monitor_.get())) {
    const char* devnode = udev_device_get_devnode(device);
    const HotplugEvent event = hotplugEventOf(udev_device_get_action(device), devnode);
    // A copy, since devnode points into the device, which is released before the signals go out.
    const QByteArray path = devnode != nullptr ? QByteArray(devnode) : QByteArray();
    udev_device_unref(device);
    if (event == HotplugEvent::Added) emit interfaceAdded();
    if (event == HotplugEvent::Removed) emit interfaceRemoved(path);
  }
}

}  // namespace fgx01
