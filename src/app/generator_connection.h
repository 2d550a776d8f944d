#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace fgx01 {

class HidBus;
class HidLink;
class HotplugWatcher;
class QueuedHidBus;

// The way from the front panel to the generator, made alike for the program and its end-to-end
// tests: the device bus (the USB bus, or capture files with --virtual-device), a queue that
// writes on a thread of its own so that a stalled device never freezes the window, the link, and
// a watcher of the bus that reports the generator plugged in and pulled out. Made on the GUI
// thread, after the application object; failed writes are told to the link there.
class GeneratorConnection {
 public:
  // How long the close sequence waits at most for the reports still queued.
  static constexpr std::chrono::milliseconds kCloseWait{1000};
  // How often the virtual generators' FILE.unplugged are looked for where their folders cannot be
  // watched.
  static constexpr std::chrono::milliseconds kVirtualPollInterval{250};

  // No capture paths means the USB bus; otherwise each file is a virtual generator of its own.
  explicit GeneratorConnection(const std::vector<std::string>& capturePaths);
  // Over a bus of the caller's, which must outlive the connection, for tests that play the device:
  // watched as the virtual generator is, through the entries of watchedFolder, or polled every
  // kVirtualPollInterval when no folder is given.
  explicit GeneratorConnection(HidBus& device, const std::string& watchedFolder = {});
  ~GeneratorConnection();
  GeneratorConnection(const GeneratorConnection&) = delete;
  GeneratorConnection& operator=(const GeneratorConnection&) = delete;

  HidLink& link() { return *link_; }
  HotplugWatcher& watcher() { return *watcher_; }

  // At exit: waits for the reports still queued (the close command last), kCloseWait at most.
  // False when the device did not take them in time; its bus is then left to the operating
  // system at process end, since the hanging write still uses it.
  bool finish();

 private:
  void connectTo(HidBus& device);
  void watchWith(std::unique_ptr<HotplugWatcher> watcher);

  std::unique_ptr<HidBus> ownDevice_;
  std::unique_ptr<QueuedHidBus> queued_;
  std::unique_ptr<HidLink> link_;
  std::unique_ptr<HotplugWatcher> watcher_;
  // Failures delivered after the connection is gone are dropped.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace fgx01
