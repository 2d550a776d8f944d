/*
 * Checks two decisions: which signal, if any, a udev event calls for, and whether watchHidraw
 * returns a udev monitor or a poll of the bus. The second depends on a control file whose path is
 * passed in, so a scratch folder makes the outcome independent of the machine running the tests.
 * The watchers are told apart by their run-time type and are not started.
 */
#include "hotplug/hotplug_udev.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <string>

#include "hotplug/hotplug_poll.h"
#include "hotplug/hotplug_watcher.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

TEST(HotplugEventOf, ActionAndNodeDecideTheSignal) {
  struct Case {
    const char* action;
    const char* devnode;
    HotplugEvent expected;
  };
  // A change counts as an arrival just as an add does. The null rows matter because libudev
  // returns a null pointer for a value an event does not have.
  const Case cases[] = {
      {"add", "/dev/hidraw3", HotplugEvent::Added},
      {"change", "/dev/hidraw3", HotplugEvent::Added},
      {"remove", "/dev/hidraw3", HotplugEvent::Removed},
      {"bind", "/dev/hidraw3", HotplugEvent::None},
      {"unbind", "/dev/hidraw3", HotplugEvent::None},
      {"move", "/dev/hidraw3", HotplugEvent::None},
      {"online", "/dev/hidraw3", HotplugEvent::None},
      {"", "/dev/hidraw3", HotplugEvent::None},
      {nullptr, "/dev/hidraw3", HotplugEvent::None},
      {"add", nullptr, HotplugEvent::None},
      {"remove", nullptr, HotplugEvent::None},
      {"add", "", HotplugEvent::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hotplugEventOf(c.action, c.devnode), c.expected)
        << (c.action ? c.action : "(no action)") << " " << (c.devnode ? c.devnode : "(no node)");
  }
}

namespace {

// A folder standing in for /run/udev, with or without udevd's control file.
class UdevControlTest : public ::testing::Test {
 protected:
  // Returns a new string each time, so the c_str() taken from it below is valid only until the end
  // of that statement, which covers the call.
  std::string controlPath() const { return folder.filePath("control").toStdString(); }

  // Opening for writing is enough to create the file, which stays empty. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void createControl() {
    QFile control(folder.filePath("control"));
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
  }

  QtScratchFolder folder;
  RecordingHidBus bus;
};

TEST_F(UdevControlTest, UdevRunsWhenItsControlFileExists) {
  ASSERT_TRUE(folder.isValid());
  EXPECT_FALSE(udevIsRunning(controlPath().c_str()));
  createControl();
  EXPECT_TRUE(udevIsRunning(controlPath().c_str()));
}

TEST_F(UdevControlTest, WithoutUdevTheBusIsPolledEveryTwoSeconds) {
  ASSERT_TRUE(folder.isValid());
  const std::unique_ptr<HotplugWatcher> watcher = watchHidraw(bus, controlPath().c_str());
  // Gives null for any other kind of watcher, which the ASSERT catches before the interval is
  // read.
  const auto* poll = qobject_cast<const BusPollWatcher*>(watcher.get());
  ASSERT_NE(poll, nullptr);
  EXPECT_EQ(poll->interval(), std::chrono::milliseconds(2000));
}

TEST_F(UdevControlTest, WithUdevRunningAMonitorWatches) {
  ASSERT_TRUE(folder.isValid());
  createControl();
  const std::unique_ptr<HotplugWatcher> watcher = watchHidraw(bus, controlPath().c_str());
  EXPECT_NE(qobject_cast<const UdevWatcher*>(watcher.get()), nullptr);
  // Choosing the watcher must not list the bus; that is left until it is started.
  EXPECT_EQ(bus.enumerateCalls, 0);
}

}  // namespace

}  // namespace fgx01
