/*
 * Checks the queue that accepts reports at once and passes them to a slower bus on a writer
 * thread. A write travels through the queue to the inner bus; a failure travels back through the
 * deliver callback into OwnerQueue and waits there until runAll plays the owner's event loop. The
 * gated bus holds writes back, so that a test can look at the state in between. A successful
 * finish means the queue is drained and the thread stopped, so the tests call it before they
 * compare results. When it gives up instead, the hanging write can outlive the queue.
 */
#include "device/queued_hid_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/capture_file_bus.h"
#include "device/hid_link.h"
#include "support/gated_hid_bus.h"
#include "support/scratch_files.h"

namespace fgx01 {

namespace {

using namespace std::chrono_literals;
using Handle = HidBus::Handle;

// Stands in for the GUI thread's event queue: what the writer thread delivers waits here until the
// test runs it.
class OwnerQueue {
 public:
  // Called on the writer thread, hence the lock. The callback keeps a pointer to this object, so
  // each test declares its OwnerQueue before the QueuedHidBus, which is then destroyed first.
  QueuedHidBus::Deliver deliver() {
    return [this](std::function<void()> work) {
      const std::lock_guard lock(mutex_);
      pending_.push_back(std::move(work));
    };
  }
  // Takes the list under the lock but runs it without, so that work which delivers more work does
  // not block on the same mutex; what it adds waits for the next call. The returned count tells a
  // test how many notices had arrived.
  std::size_t runAll() {
    std::vector<std::function<void()>> work;
    {
      const std::lock_guard lock(mutex_);
      work.swap(pending_);
    }
    for (const auto& w : work) w();
    return work.size();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

struct LateFailure {
  Handle handle;
  std::string reason;
};

// Byte 0 is the report number in hidapi's layout and stays 0; the tests tell reports apart by byte
// 1.
std::array<std::uint8_t, 65> report(std::uint8_t first) {
  std::array<std::uint8_t, 65> r{};
  r[1] = first;
  return r;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the open fails,
// the test goes on with the invalid handle.
Handle openGenerator(QueuedHidBus& queued) {
  const Result<Handle> opened = queued.open("/dev/hidraw2", HidAccess::Write);
  EXPECT_TRUE(opened) << opened.reason();
  return opened ? *opened : HidBus::kInvalidHandle;
}

}  // namespace

TEST(QueuedHidBus, WritesInOrderAndClosesAfterTheWrites) {
  GatedHidBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  const Handle handle = openGenerator(queued);
  // 200 values fit into one byte without repeating, so a lost, doubled or swapped report shows in
  // the comparison below.
  for (int i = 0; i < 200; ++i) {
    const auto r = report(static_cast<std::uint8_t>(i));
    const Result<std::size_t> accepted = queued.write(handle, r.data(), r.size());
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, 65u);
  }
  // Asked for while writes may still be queued: it has to take its place behind them, or the later
  // reports would meet a closed handle.
  queued.close(handle);
  ASSERT_TRUE(queued.finish(10s));

  const auto writes = bus.writes();
  ASSERT_EQ(writes.size(), 200u);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].bytes[1], static_cast<std::uint8_t>(i)) << "report " << i;
  }
  ASSERT_EQ(bus.closes().size(), 1u);
  EXPECT_EQ(bus.closes()[0], writes[0].handle) << "the inner handle is closed, after its writes";
  EXPECT_EQ(owner.runAll(), 0u) << "nothing failed, nothing to tell";
}

TEST(QueuedHidBus, AStalledWriteDoesNotHoldUpTheCaller) {
  GatedHidBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  const Handle handle = openGenerator(queued);
  // Closed only after the open, so that the writes are what gets held.
  bus.closeGate();
  const auto first = report(1);
  const auto second = report(2);
  ASSERT_TRUE(queued.write(handle, first.data(), first.size()));
  ASSERT_TRUE(queued.write(handle, second.data(), second.size()));
  EXPECT_TRUE(bus.writes().empty()) << "both writes returned while the device held the first";
  // Listing and opening still work while the write hangs.
  bus.setInterfaces({{"/dev/hidraw2", 0xfedc, 0x0e01}});
  EXPECT_EQ(queued.enumerate().size(), 1u);
  EXPECT_TRUE(queued.open("/dev/hidraw2", HidAccess::Read));

  // The gate must open before finish, which would otherwise wait out its ten seconds on the held
  // write.
  bus.openGate();
  ASSERT_TRUE(queued.finish(10s));
  const auto writes = bus.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].bytes[1], 1);
  EXPECT_EQ(writes[1].bytes[1], 2);
}

TEST(QueuedHidBus, ALateFailureReachesTheOwnerWithItsHandle) {
  struct Case {
    const char* name;
    bool failWrites;
    std::size_t length;  // what the caller writes
    std::string reason;  // empty: no failure
  };
  const Case cases[] = {
      {"failed write", true, 65, "Input/output error"},
      {"whole write", false, 65, ""},
  };
  for (const Case& c : cases) {
    GatedHidBus bus;
    OwnerQueue owner;
    QueuedHidBus queued(bus, owner.deliver());
    std::vector<LateFailure> failures;
    // Runs inside owner.runAll on the test's own thread, so the vector needs no lock.
    queued.setFailureHandler([&](Handle h, const std::string& reason) {
      failures.push_back({h, reason});
    });
    const Handle handle = openGenerator(queued);
    bus.setFailWrites(c.failWrites);
    const auto r = report(7);
    EXPECT_TRUE(queued.write(handle, r.data(), c.length)) << c.name << ": accepted at once";
    ASSERT_TRUE(queued.finish(10s));
    EXPECT_TRUE(failures.empty()) << c.name << ": told only on the owner's thread";
    owner.runAll();
    if (c.reason.empty()) {
      EXPECT_TRUE(failures.empty()) << c.name;
    } else {
      ASSERT_EQ(failures.size(), 1u) << c.name;
      EXPECT_EQ(failures[0].handle, handle) << c.name;
      EXPECT_EQ(failures[0].reason, c.reason) << c.name;
    }
  }
}

// A device that takes only part of a report: the inner bus says how much it wrote.
class ShortWriteBus : public GatedHidBus {
 public:
  // The report still goes through the gated bus, and a real failure is passed on unchanged. Only a
  // success is altered, to claim 30 bytes whatever the length.
  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override {
    const Result<std::size_t> written = GatedHidBus::write(handle, data, length);
    if (!written) return written;
    return std::size_t{30};
  }
};

TEST(QueuedHidBus, AShortWriteIsAFailure) {
  ShortWriteBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  std::vector<LateFailure> failures;
  queued.setFailureHandler([&](Handle h, const std::string& reason) {
    failures.push_back({h, reason});
  });
  const Handle handle = openGenerator(queued);
  const auto r = report(7);
  // Accepted, because only the queue has seen it so far. The writer thread later compares the 30
  // bytes reported with the 65 asked for and makes the failure text from both numbers.
  ASSERT_TRUE(queued.write(handle, r.data(), r.size()));
  ASSERT_TRUE(queued.finish(10s));
  owner.runAll();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].reason, "only 30 of 65 bytes written");
}

TEST(QueuedHidBus, FinishGivesUpOnAWriteThatHangs) {
  // The hanging write still uses the bus after the queue gave up on it: the bus lives on.
  static GatedHidBus* const bus = new GatedHidBus;
  OwnerQueue owner;
  std::vector<LateFailure> failures;
  const auto started = std::chrono::steady_clock::now();
  {
    QueuedHidBus queued(*bus, owner.deliver());
    queued.setFailureHandler([&](Handle h, const std::string& reason) {
      failures.push_back({h, reason});
    });
    const Handle handle = openGenerator(queued);
    // Once the gate opens, the hanging write ends in a failure, and that is the failure which must
    // not reach the owner.
    bus->setFailWrites(true);
    bus->closeGate();
    const auto r = report(20);
    ASSERT_TRUE(queued.write(handle, r.data(), r.size()));
    ASSERT_TRUE(queued.write(handle, r.data(), r.size()));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the writer thread is inside the first write. If finish gave up earlier, both
    // reports could still be in the queue and nothing would be hanging.
    while (bus->writesBegun() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(bus->writesBegun(), 1) << "the first write hangs at the device";
    // The gate stays closed, so the 300 ms run out and the queue is abandoned with one write at
    // the device and one still waiting.
    EXPECT_FALSE(queued.finish(300ms));
    EXPECT_TRUE(queued.abandoned());
    EXPECT_FALSE(queued.write(handle, r.data(), r.size())) << "nothing more is taken";
    queued.close(handle);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the destructor does not wait";
  // The queue object is already destroyed here, so whatever the thread does after this write must
  // not depend on it.
  bus->openGate();
  ASSERT_TRUE(bus->waitForWrites(1, 10s));
  EXPECT_EQ(bus->writesBegun(), 1) << "the queued second write was dropped";
  EXPECT_EQ(owner.runAll(), 0u) << "the failed write is not told to an owner that gave up";
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(bus->closes().empty()) << "a handle in use by the hanging write is never closed";
}

TEST(QueuedHidBus, AfterFinishWritesGoStraightToTheBus) {
  GatedHidBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  const Handle handle = openGenerator(queued);
  // Nothing is queued, so this only stops the thread. Later calls run on the caller's thread and
  // return the inner bus's own result, with no failure handler involved.
  ASSERT_TRUE(queued.finish(1s));
  bus.setFailWrites(true);
  const auto r = report(20);
  const Result<std::size_t> written = queued.write(handle, r.data(), r.size());
  EXPECT_FALSE(written) << "the failure comes back at once";
  // The bus records failed writes too, so this shows that the report got there.
  EXPECT_EQ(bus.writes().size(), 1u);
  queued.close(handle);
  EXPECT_EQ(bus.closes().size(), 1u);
}

TEST(QueuedHidBus, WhenWrittenWaitsForTheWritesBeforeIt) {
  GatedHidBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  const Handle handle = openGenerator(queued);
  bus.closeGate();
  const auto r = report(1);
  ASSERT_TRUE(queued.write(handle, r.data(), r.size()));
  // A number one write cannot produce, so a callback that did not run is not mistaken for one that
  // saw 0 or 1 writes.
  std::size_t writesSeen = 99;
  queued.whenWritten([&] { writesSeen = bus.writes().size(); });
  // Gives the writer thread time to deliver the notice too early, if it were going to.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(owner.runAll(), 0u) << "not while the write before it hangs";
  bus.openGate();
  ASSERT_TRUE(queued.finish(10s));
  EXPECT_EQ(owner.runAll(), 1u);
  EXPECT_EQ(writesSeen, 1u) << "told after the write, on the owner's thread";

  bool toldAtOnce = false;
  queued.whenWritten([&] { toldAtOnce = true; });
  EXPECT_TRUE(toldAtOnce) << "with the thread stopped, at once";
}

// The virtual generator pulled out for a moment: the write fails on the writer thread, and by the
// time the owner hears of it FILE.unplugged is gone again and the generator listed as before.
TEST(QueuedHidBus, AFailureToldAfterAMomentaryUnplugStillDropsTheGenerator) {
  const ScratchFolder folder("fgx01-queued");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path file = folder.path() / "reports.bin";
  const std::filesystem::path marker = folder.path() / "reports.bin.unplugged";
  CaptureFileBus capture(file.string());
  OwnerQueue owner;
  QueuedHidBus queued(capture, owner.deliver());
  HidLink link(queued);
  queued.setFailureHandler(
      [&link](Handle handle, const std::string& reason) { link.writeFailed(handle, reason); });
  std::vector<std::string> lost;
  link.setLostListener([&lost](const std::string& path) { lost.push_back(path); });
  link.test0();
  ASSERT_EQ(link.state(), LinkState::Connected);

  // While the marker exists the capture bus treats its file as unplugged, so the report queued
  // next fails on the writer thread.
  writeText(marker, "");
  link.USBWrite(std::vector<std::uint8_t>{14, 5});
  bool written = false;
  link.whenWritten([&written] { written = true; });
  ASSERT_TRUE(queued.finish(10s)) << "the write has failed by now";
  // Removed before the owner runs anything. A link that checked the listing on hearing of the
  // failure would find the generator present, so it has to drop the old handle on the failure
  // alone.
  std::filesystem::remove(marker);
  EXPECT_EQ(owner.runAll(), 2u) << "the failure, then the notice";
  EXPECT_TRUE(written);

  EXPECT_EQ(link.state(), LinkState::Disconnected);
  EXPECT_EQ(lost, std::vector<std::string>{file.string()});
  EXPECT_TRUE(link.interfaceAdded());
  // The thread has stopped, so the write goes straight through and 65 is the bus's own count: the
  // single byte was filled up to a whole report.
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{20}), 65u);
  EXPECT_EQ(readText(file).size(), 65u) << "only the report after the return";
}

TEST(QueuedHidBus, HandlesAreNeverReused) {
  GatedHidBus bus;
  OwnerQueue owner;
  QueuedHidBus queued(bus, owner.deliver());
  const Handle first = openGenerator(queued);
  queued.close(first);
  // Opens the same path again. If the number came back, a late write or failure meant for the
  // first opening would be taken for the second.
  const Handle second = openGenerator(queued);
  EXPECT_NE(first, second);
  const auto r = report(1);
  EXPECT_FALSE(queued.write(first, r.data(), r.size())) << "a closed handle stays closed";
}

}  // namespace fgx01
