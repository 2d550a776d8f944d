/*
 * Runs the watchers made by pollBus and watchBusFolder over a recording bus whose interface list
 * the tests edit by hand, in place of plugging and unplugging devices. The watchers work from the
 * Qt event loop, so a test starts one, changes the list, then spins the loop until a count of
 * listings or signals is reached. Starting sets the baseline that later listings are compared
 * with. Where a folder event or a forgotten path has to be the cause, the interval is an hour;
 * where the timer or its silence is under test, it is a few milliseconds.
 */
#include "hotplug/hotplug_poll.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "hotplug/hotplug_watcher.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

using namespace std::chrono_literals;

// Short, so that several polls fit into a fraction of a second. waitForTicks counts listings
// rather than time, so a slow machine only makes it wait longer.
constexpr auto kInterval = 20ms;

// A watcher over a bus listing the given paths (ids unlike the generator's, since the watcher
// must not care), started, with spies on both signals.
class PollWatcherTest : public ::testing::Test {
 protected:
  // The list is filled before start, which makes these paths the baseline, and the spies are
  // attached before start, so that a signal sent from inside it would be counted too.
  void startWith(std::initializer_list<const char*> paths) {
    for (const char* path : paths) bus.interfaces.push_back({path, 0x046d, 0xc52b});
    watcher = pollBus(bus, kInterval);
    added = std::make_unique<QSignalSpy>(watcher.get(), &HotplugWatcher::interfaceAdded);
    removed = std::make_unique<QSignalSpy>(watcher.get(), &HotplugWatcher::interfaceRemoved);
    watcher->start();
  }

  // Changes only what the bus lists; the watcher can learn of it no earlier than its next listing.
  void unplug(const std::string& path) {
    std::erase_if(bus.interfaces, [&](const HidInterfaceInfo& info) { return info.path == path; });
  }

  // Lets `ticks` more polls run.
  bool waitForTicks(int ticks) {
    // Each listing counts as a tick, and the target is relative: with 1 call so far and 3 ticks
    // asked for, it waits for 4. qWaitFor keeps the event loop running, without which no poll
    // would happen, and returns false when its default timeout runs out.
    const int until = bus.enumerateCalls + ticks;
    return QTest::qWaitFor([&] { return bus.enumerateCalls >= until; });
  }

  // Declared first and so destroyed last: the spies go before the watcher, and the watcher before
  // the bus it was built on.
  RecordingHidBus bus;
  std::unique_ptr<HotplugWatcher> watcher;
  std::unique_ptr<QSignalSpy> added;
  std::unique_ptr<QSignalSpy> removed;
};

TEST_F(PollWatcherTest, WhatWasListedAtStartIsNeverAnnounced) {
  startWith({"/dev/hidraw0", "/dev/hidraw3"});
  // Four more listings of the same two paths: a watcher that began with an empty list would have
  // signalled by now.
  ASSERT_TRUE(waitForTicks(4));
  EXPECT_EQ(added->count(), 0);
  EXPECT_EQ(removed->count(), 0);
}

TEST_F(PollWatcherTest, NothingIsListedBeforeStart) {
  watcher = pollBus(bus, kInterval);
  // Waits by time, since no listing is expected to count: 5 * 20 ms = 100 ms, in which a timer
  // started on construction would have listed the bus.
  QTest::qWait(static_cast<int>((5 * kInterval).count()));
  EXPECT_EQ(bus.enumerateCalls, 0);
}

TEST_F(PollWatcherTest, AnAddedInterfaceIsAnnouncedOnce) {
  startWith({"/dev/hidraw0"});
  ASSERT_TRUE(waitForTicks(1));
  // The event loop does not run between these two lines, so one listing finds both paths new. A
  // single signal stands for them together, unlike removals, which are told path by path.
  bus.interfaces.push_back({"/dev/hidraw5", 0xfedc, 0x0e01});
  bus.interfaces.push_back({"/dev/hidraw6", 0xfedc, 0x0e01});
  ASSERT_TRUE(QTest::qWaitFor([&] { return added->count() > 0; }));
  // Further listings still contain both paths and must not announce them again.
  ASSERT_TRUE(waitForTicks(3));
  EXPECT_EQ(added->count(), 1);
  EXPECT_EQ(removed->count(), 0);
}

// The program searched just before starting the watcher; a device plugged in before the first
// tick is one that search did not see.
TEST_F(PollWatcherTest, AnInterfaceAddedBeforeTheFirstTickIsAnnounced) {
  startWith({});
  bus.interfaces.push_back({"/dev/hidraw2", 0xfedc, 0x0e01});
  // qWaitFor checks its condition between rounds of event processing, so a tick that lists and
  // signals in one go has done both when this returns.
  ASSERT_TRUE(waitForTicks(1));
  EXPECT_EQ(added->count(), 1);
}

TEST_F(PollWatcherTest, EachRemovedInterfaceIsNamed) {
  startWith({"/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw3"});
  for (const char* path : {"/dev/hidraw2", "/dev/hidraw3"}) {
    // Cleared in each round, so that the count and the first entry belong to this round's path
    // alone.
    removed->clear();
    unplug(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed->count() > 0; })) << path;
    ASSERT_TRUE(waitForTicks(2));
    ASSERT_EQ(removed->count(), 1) << path;
    // The first index picks the signal, the second its argument.
    EXPECT_EQ(removed->at(0).at(0).toByteArray(), QByteArray(path));
  }
  EXPECT_EQ(added->count(), 0);
}

TEST_F(PollWatcherTest, AnInterfaceThatMovesWithinATickIsRemovedThenAdded) {
  startWith({"/dev/hidraw4"});
  // Two spies could not tell which signal came first, so both signals write into one list.
  std::vector<QByteArray> order;
  QObject::connect(watcher.get(), &HotplugWatcher::interfaceRemoved,
                   [&](const QByteArray& path) { order.push_back("removed " + path); });
  QObject::connect(watcher.get(), &HotplugWatcher::interfaceAdded,
                   [&] { order.push_back("added"); });
  // The list is replaced in one step, so the same listing finds hidraw4 gone and hidraw7 new.
  bus.interfaces = {{"/dev/hidraw7", 0xfedc, 0x0e01}};
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() >= 2; }));
  EXPECT_EQ(order, (std::vector<QByteArray>{"removed /dev/hidraw4", "added"}));
}

}  // namespace

}  // namespace fgx01

namespace fgx01 {

// A path the link lost on its own (a write failed) while the watcher never saw it go. The watcher
// then must not wait for a tick or a change of the folder that may never come: the generator may
// be back already.
TEST(ForgottenPath, IsAnnouncedAtOnceWhenItIsListedAndNotWhenItIsNot) {
  QtScratchFolder folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    const char* name;
    std::function<std::unique_ptr<HotplugWatcher>(HidBus&)> make;
  };
  // With an hour between ticks, a listing within the one-second waits below can come only from
  // forget.
  const Case cases[] = {
      {"poll", [](HidBus& bus) { return pollBus(bus, std::chrono::hours(1)); }},
      {"folder",
       [&folder](HidBus& bus) {
         return watchBusFolder(bus, {folder.path()}, std::chrono::hours(1));
       }},
  };
  for (const Case& c : cases) {
    RecordingHidBus bus;
    bus.interfaces = {{"/dev/hidraw2", 0xfedc, 0x0e01}, {"/dev/hidraw0", 0x046d, 0xc52b}};
    const std::unique_ptr<HotplugWatcher> watcher = c.make(bus);
    QSignalSpy added(watcher.get(), &HotplugWatcher::interfaceAdded);
    QSignalSpy removed(watcher.get(), &HotplugWatcher::interfaceRemoved);
    watcher->start();

    const int listings = bus.enumerateCalls;
    // The path leaves what the watcher knows, so the look made later from the event loop finds it
    // listed and takes it for new. hidraw0 stays known and adds nothing.
    watcher->forget("/dev/hidraw2");
    EXPECT_EQ(bus.enumerateCalls, listings) << c.name << ": not inside the caller";
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.count() > 0; }, 1000)) << c.name;
    EXPECT_EQ(added.count(), 1) << c.name;
    EXPECT_EQ(removed.count(), 0) << c.name;

    // This time the path is forgotten and unlisted, so the look has neither an arrival nor a loss
    // to report.
    bus.interfaces = {{"/dev/hidraw0", 0x046d, 0xc52b}};
    watcher->forget("/dev/hidraw2");
    // The look after the first forget already raised the count by one. If start left it at 1, that
    // look made it 2, and only a third listing shows that the second forget looked as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.enumerateCalls > listings + 1; }, 1000))
        << c.name << ": looked again";
    // Lets anything that look left in the event queue arrive before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(added.count(), 1) << c.name << ": still gone, nothing new";
    EXPECT_EQ(removed.count(), 0) << c.name << ": the link knows already";
  }
}

TEST(ForgottenPath, IsNotLookedForBeforeTheWatcherStarts) {
  RecordingHidBus bus;
  bus.interfaces = {{"/dev/hidraw2", 0xfedc, 0x0e01}};
  const std::unique_ptr<HotplugWatcher> watcher = pollBus(bus, std::chrono::hours(1));
  QSignalSpy added(watcher.get(), &HotplugWatcher::interfaceAdded);
  // There is no baseline yet to compare with. The request must not stay pending either: run after
  // start, it would announce a path that was there from the beginning.
  watcher->forget("/dev/hidraw2");
  QCoreApplication::processEvents();
  EXPECT_EQ(bus.enumerateCalls, 0);
  watcher->start();
  QCoreApplication::processEvents();
  EXPECT_EQ(added.count(), 0) << "listed at start: the baseline";
}

TEST(FolderWatcher, ListsTheBusOnlyWhenAnEntryOfTheFolderComesOrGoes) {
  QtScratchFolder folder;
  ASSERT_TRUE(folder.isValid());
  RecordingHidBus bus;
  const std::unique_ptr<HotplugWatcher> watcher =
      watchBusFolder(bus, {folder.path()}, std::chrono::milliseconds(20));
  QSignalSpy added(watcher.get(), &HotplugWatcher::interfaceAdded);
  QSignalSpy removed(watcher.get(), &HotplugWatcher::interfaceRemoved);
  watcher->start();
  const int baseline = bus.enumerateCalls;
  // Ten times the 20 ms interval, enough for a running timer to show itself in the count.
  QTest::qWait(200);
  EXPECT_EQ(bus.enumerateCalls, baseline) << "no timer while nothing changes";

  // Editing the list prompts nothing by itself; the marker file created next does. The listed path
  // lies outside the watched folder, since the folder only says when to look and the bus says what
  // is there.
  bus.interfaces.push_back({"/tmp/reports.bin", 0xfedc, 0x0e01});
  QFile marker(folder.filePath("reports.bin.unplugged"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return added.count() == 1; }, 1000));

  // Whether something came or went is read from the list, not from the marker: here the marker's
  // creation went with an arrival, and its removal goes with a loss.
  bus.interfaces.clear();
  ASSERT_TRUE(marker.remove());
  ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, 1000));
  EXPECT_EQ(removed.at(0).at(0).toByteArray(), "/tmp/reports.bin");
}

// With several virtual generators, each FILE.unplugged comes and goes in the folder of its own
// file. The fallback interval is too long to matter: only the folder watch can announce.
TEST(FolderWatcher, AnEntryInAnyOfTheFoldersIsNoticed) {
  QtScratchFolder first;
  QtScratchFolder second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  struct Case {
    const char* name;
    QStringList folders;
    const QtScratchFolder* markerIn;
  };
  // The first two cases watch the same pair, so only the marker's place differs. The third shows
  // that naming a folder twice still leaves a working watch.
  const Case cases[] = {
      {"marker in the second folder", {first.path(), second.path()}, &second},
      {"marker in the first folder", {first.path(), second.path()}, &first},
      {"a folder named twice", {second.path(), second.path()}, &second},
  };
  for (const Case& c : cases) {
    RecordingHidBus bus;
    const std::unique_ptr<HotplugWatcher> watcher =
        watchBusFolder(bus, c.folders, std::chrono::hours(1));
    QSignalSpy added(watcher.get(), &HotplugWatcher::interfaceAdded);
    QSignalSpy removed(watcher.get(), &HotplugWatcher::interfaceRemoved);
    watcher->start();

    // Changed before the marker appears, so that the listing the folder event leads to already
    // sees the new state.
    bus.interfaces.push_back({"/tmp/B2.bin", 0xfedc, 0x0e01});
    // Named after another file than the listed path, so the path in the removal signal can come
    // only from the bus.
    QFile marker(c.markerIn->filePath("A1.bin.unplugged"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly)) << c.name;
    marker.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return added.count() == 1; }, 1000)) << c.name;

    bus.interfaces.clear();
    ASSERT_TRUE(marker.remove()) << c.name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, 1000)) << c.name;
    EXPECT_EQ(removed.at(0).at(0).toByteArray(), "/tmp/B2.bin") << c.name;
  }
}

TEST(FolderWatcher, AFolderThatCannotBeWatchedIsPolled) {
  RecordingHidBus bus;
  const std::unique_ptr<HotplugWatcher> watcher =
      watchBusFolder(bus, {"/nonexistent/fgx01-folder"}, std::chrono::milliseconds(20));
  watcher->start();
  const int baseline = bus.enumerateCalls;
  // Neither the list nor a folder changes here, so three more listings need a repeating timer. At
  // 20 ms each they take about 60 ms, well inside the limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bus.enumerateCalls >= baseline + 3; }, 2000));
}

// A marker in the folder that cannot be watched would be missed without the timer.
TEST(FolderWatcher, OneOfSeveralFoldersThatCannotBeWatchedIsPolled) {
  QtScratchFolder folder;
  ASSERT_TRUE(folder.isValid());
  RecordingHidBus bus;
  const std::unique_ptr<HotplugWatcher> watcher = watchBusFolder(
      bus, {folder.path(), "/nonexistent/fgx01-folder"}, std::chrono::milliseconds(20));
  watcher->start();
  const int baseline = bus.enumerateCalls;
  // One folder that cannot be watched is enough to keep the timer running, even though the other
  // can be.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bus.enumerateCalls >= baseline + 3; }, 2000));
}

}  // namespace fgx01
