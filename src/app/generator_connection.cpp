#include "app/generator_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "device/capture_file_bus.h"
#include "device/hid_link.h"
#include "device/queued_hid_bus.h"
#include "hidapi/hidapi_bus.h"
#include "hotplug/hotplug_watcher.h"

namespace fgx01 {

namespace {

void runOnGuiThread(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// FILE.unplugged comes and goes in the folder of FILE: the folders of all the files, once each.
QStringList captureFolders(const std::vector<std::string>& capturePaths) {
  QStringList folders;
  for (const std::string& path : capturePaths) {
    folders << QFileInfo(QFile::decodeName(path.c_str())).absolutePath();
  }
  folders.removeDuplicates();
  return folders;
}

}  // namespace

GeneratorConnection::GeneratorConnection(const std::vector<std::string>& capturePaths) {
  if (capturePaths.empty()) {
    ownDevice_ = std::make_unique<HidapiBus>();
    connectTo(*ownDevice_);
    watchWith(watchHidraw(*ownDevice_));
  } else {
    ownDevice_ = std::make_unique<CaptureFileBus>(capturePaths);
    connectTo(*ownDevice_);
    watchWith(watchBusFolder(*ownDevice_, captureFolders(capturePaths), kVirtualPollInterval));
  }
}

GeneratorConnection::GeneratorConnection(HidBus& device, const std::string& watchedFolder) {
  connectTo(device);
  watchWith(watchedFolder.empty()
                ? pollBus(device, kVirtualPollInterval)
                : watchBusFolder(device, {QFile::decodeName(watchedFolder.c_str())},
                                 kVirtualPollInterval));
}

void GeneratorConnection::connectTo(HidBus& device) {
  queued_ = std::make_unique<QueuedHidBus>(device, runOnGuiThread);
  link_ = std::make_unique<HidLink>(*queued_);
  queued_->setFailureHandler([link = link_.get(), alive = std::weak_ptr<const bool>(alive_)](
                                 HidBus::Handle handle, const std::string& reason) {
    if (alive.lock()) link->writeFailed(handle, reason);
  });
}

// A failed write may find the generator gone, or pulled out and back, between two looks of the
// watcher; the watcher then has to forget its path, or the generator would never count as arrived
// again and the link would stay disconnected with it plugged in.
void GeneratorConnection::watchWith(std::unique_ptr<HotplugWatcher> watcher) {
  watcher_ = std::move(watcher);
  link_->setLostListener(
      [watcher = watcher_.get()](const std::string& path) { watcher->forget(path); });
}

GeneratorConnection::~GeneratorConnection() {
  watcher_.reset();
  link_.reset();
  if (queued_->abandoned() && ownDevice_) {
    // The hanging write still uses the device's bus: it lives until the process ends, and is
    // never destroyed under that write (not even by the static destructors at exit).
    static auto* const stillWriting = new std::vector<HidBus*>;
    stillWriting->push_back(ownDevice_.release());
  }
}

bool GeneratorConnection::finish() {
  if (queued_->finish(kCloseWait)) return true;
  reportFailure(DiagnosticArea::Hid,
                "the generator did not take the last reports within a second; closing anyway");
  return false;
}

}  // namespace fgx01
