/*
 * Drives HidLink over a recording bus whose interface list and failures are scripted, then checks
 * the link's answers against the opens, closes, writes and enumerations the bus noted. A search
 * opens a write handle and then a read handle on a matching interface, and leaves its outcome in
 * lastOpenResult, deviceOpen and state; packets then go out on the write handle as 65-byte
 * reports. The later tests act as a hotplug watcher, calling interfaceAdded and interfaceRemoved,
 * which needs test0 to have run first. Each bus is declared before its link, because the link
 * still closes handles on it when destroyed.
 */
#include "device/hid_link.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/expected_frame.h"
#include "support/recorded_reports.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

using Handle = HidBus::Handle;

// Both generators carry the same vendor and product numbers, so only the path tells them apart in
// the expectations below.
const HidInterfaceInfo kGenerator{"/dev/hidraw2", 0xfedc, 0x0e01};
const HidInterfaceInfo kSecondGenerator{"/dev/hidraw7", 0xfedc, 0x0e01};
const HidInterfaceInfo kKeyboard{"/dev/hidraw1", 0x046d, 0xc52b};

// The handle the bus gave out for the given path and access, invalid when there was none.
Handle openedHandle(const RecordingHidBus& bus, const std::string& path, HidAccess access) {
  Handle found = HidBus::kInvalidHandle;
  // There is no early exit, so when a path was opened more than once with the same access the
  // latest handle wins.
  for (const auto& o : bus.opens) {
    if (o.path == path && o.access == access) found = o.handle;
  }
  return found;
}

}  // namespace

TEST(HidLinkOpen, NoDevice) {
  RecordingHidBus bus;
  HidLink link(bus);

  const UsbOpenResult result = link.USBOpen();
  EXPECT_FALSE(result.matched);
  // Unavailable is kept for a match that could not be opened; finding no match at all leaves it
  // false.
  EXPECT_FALSE(result.unavailable);
  EXPECT_TRUE(result.path.empty());
  // OpenDeviceW answers 0 for a match and -1 for none. The 0 says nothing about the opens: it is
  // also returned when both of them fail.
  EXPECT_EQ(link.OpenDeviceW(), -1);
  EXPECT_FALSE(link.deviceOpen());

  link.test0();
  EXPECT_TRUE(link.notConnected());
  EXPECT_FALSE(link.deviceOpen());
  EXPECT_FALSE(link.lastOpenResult().matched);
  EXPECT_TRUE(bus.opens.empty());
  EXPECT_TRUE(bus.openHandles().empty());

  // Like the shutdown command sent on exit whether or not a generator was ever found.
  const std::vector<std::uint8_t> packet{0x11, 0x00};
  EXPECT_EQ(link.USBWriteG(packet), 0u);
  link.USBWrite(packet);
  // The loop passes when the bus saw no write and also when it saw one on the invalid handle. What
  // matters is that no real handle is written to.
  for (const auto& w : bus.writes) EXPECT_EQ(w.handle, HidBus::kInvalidHandle);
}

TEST(HidLinkOpen, OnlyOtherDevicesPresent) {
  RecordingHidBus bus;
  // The second interface has the generator's vendor number but product 0x0e00 instead of 0x0e01,
  // so a search that compared the vendor alone would fail here.
  bus.interfaces = {kKeyboard, {"/dev/hidraw3", 0xfedc, 0x0e00}};
  HidLink link(bus);

  EXPECT_EQ(link.OpenDeviceW(), -1);
  EXPECT_FALSE(link.deviceOpen());
  EXPECT_FALSE(link.lastOpenResult().matched);
  EXPECT_TRUE(bus.opens.empty());
}

TEST(HidLinkOpen, OneMatchOpensWriteThenReadAndWritesGoToTheWriteHandle) {
  RecordingHidBus bus;
  bus.interfaces = {kKeyboard, kGenerator};
  HidLink link(bus);

  EXPECT_EQ(link.OpenDeviceW(), 0);
  EXPECT_TRUE(link.deviceOpen());
  EXPECT_TRUE(link.lastOpenResult().matched);
  EXPECT_FALSE(link.lastOpenResult().unavailable);
  EXPECT_EQ(link.lastOpenResult().path, kGenerator.path);
  EXPECT_TRUE(link.lastOpenResult().error.empty());

  // Exactly two opens also shows that the keyboard, listed first, was passed over without being
  // opened.
  ASSERT_EQ(bus.opens.size(), 2u);
  EXPECT_EQ(bus.opens[0].path, kGenerator.path);
  EXPECT_EQ(bus.opens[0].access, HidAccess::Write);
  EXPECT_EQ(bus.opens[1].path, kGenerator.path);
  EXPECT_EQ(bus.opens[1].access, HidAccess::Read);

  const std::vector<std::uint8_t> packet = numberedPacket(9, 0x30);
  // The count is that of the whole report, not of the packet: 9 packet bytes still give 65, one
  // identifier byte plus a 64-byte payload.
  EXPECT_EQ(link.USBWriteG(packet), 65u);
  ASSERT_EQ(bus.writes.size(), 1u);
  EXPECT_EQ(bus.writes[0].handle, bus.opens[0].handle);
  EXPECT_EQ(bus.pathOf(bus.writes[0].handle), kGenerator.path);
  EXPECT_EQ(bus.writes[0].bytes, expectedFrame(packet));
}

TEST(HidLinkOpen, USBWriteSendsTheReport) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  const std::vector<std::uint8_t> packet{0x14, 0x01, 0x02};
  link.USBWrite(packet);
  // USBWrite hands back no count, so the recorded write is the only evidence that the report went
  // out.
  ASSERT_EQ(bus.writes.size(), 1u);
  EXPECT_EQ(bus.writes[0].handle, openedHandle(bus, kGenerator.path, HidAccess::Write));
  EXPECT_EQ(bus.writes[0].bytes, expectedFrame(packet));
}

TEST(HidLinkOpen, LastOfTwoMatchesIsKeptAndTheFirstPairClosed) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator, kKeyboard, kSecondGenerator};
  HidLink link(bus);

  EXPECT_EQ(link.OpenDeviceW(), 0);
  ASSERT_EQ(bus.opens.size(), 4u);
  const HidAccess order[] = {HidAccess::Write, HidAccess::Read, HidAccess::Write, HidAccess::Read};
  const std::string paths[] = {kGenerator.path, kGenerator.path, kSecondGenerator.path,
                               kSecondGenerator.path};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bus.opens[i].path, paths[i]) << i;
    EXPECT_EQ(bus.opens[i].access, order[i]) << i;
  }

  // The search does not stop at the first match. The second match opens its own pair, and the pair
  // held until then is closed, write handle first, so four opens leave two handles open.
  const Handle firstWrite = bus.opens[0].handle;
  const Handle firstRead = bus.opens[1].handle;
  const Handle lastWrite = bus.opens[2].handle;
  const Handle lastRead = bus.opens[3].handle;
  EXPECT_EQ(bus.closes, (std::vector<Handle>{firstWrite, firstRead}));
  EXPECT_EQ(bus.openHandles(), (std::set<Handle>{lastWrite, lastRead}));
  EXPECT_EQ(link.lastOpenResult().path, kSecondGenerator.path);

  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), 65u);
  ASSERT_EQ(bus.writes.size(), 1u);
  EXPECT_EQ(bus.writes[0].handle, lastWrite);
}

TEST(HidLinkOpen, SearchingAgainReplacesThePairWithoutLeaking) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);

  EXPECT_TRUE(link.USBOpen().matched);
  EXPECT_TRUE(link.USBOpen().matched);
  ASSERT_EQ(bus.opens.size(), 4u);
  // USBOpen searches even when a pair is already held. The old pair has to be closed when the new
  // one takes its place, or four handles would be open here instead of two.
  EXPECT_EQ(bus.closes, (std::vector<Handle>{bus.opens[0].handle, bus.opens[1].handle}));
  EXPECT_EQ(bus.openHandles(), (std::set<Handle>{bus.opens[2].handle, bus.opens[3].handle}));
}

TEST(HidLinkOpen, MatchWhoseOpensFailStillCounts) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  bus.failOpen(kGenerator.path, HidAccess::Write, "cannot open /dev/hidraw2: Permission denied");
  bus.failOpen(kGenerator.path, HidAccess::Read, "read side refused");
  HidLink link(bus);

  link.test0();
  // After the start-up search, notConnected and deviceOpen follow the match and not the handles,
  // so a generator that refuses both opens still counts as found. Only unavailable and the write
  // count of 0 show that it cannot be used.
  EXPECT_FALSE(link.notConnected());
  EXPECT_TRUE(link.deviceOpen());
  const UsbOpenResult& result = link.lastOpenResult();
  EXPECT_TRUE(result.matched);
  EXPECT_TRUE(result.unavailable);
  EXPECT_EQ(result.path, kGenerator.path);
  // Both opens failed with a text of their own, and the one from the write open is kept.
  EXPECT_EQ(result.error, "cannot open /dev/hidraw2: Permission denied");

  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14, 0x00}), 0u);
  for (const auto& w : bus.writes) EXPECT_EQ(w.handle, HidBus::kInvalidHandle);
}

TEST(HidLinkOpen, ReadOpenErrorIsUsedWhenTheWriteOpenGaveNone) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  // An empty reason makes the write open fail without an explanation, which lets the read open's
  // text through.
  bus.failOpen(kGenerator.path, HidAccess::Write, "");
  bus.failOpen(kGenerator.path, HidAccess::Read, "read side refused");
  HidLink link(bus);

  EXPECT_EQ(link.OpenDeviceW(), 0);
  EXPECT_TRUE(link.lastOpenResult().unavailable);
  EXPECT_EQ(link.lastOpenResult().error, "read side refused");
}

TEST(HidLinkOpen, OneHandleOpeningIsNotUnavailable) {
  struct Case {
    HidAccess failing;
    bool writesArrive;
  };
  // Unavailable needs both opens to fail. With only the write open refused the link still reports
  // a match without an error, yet a write returns 0, because the read handle is not used in its
  // place. With only the read open refused, writes go through and return 65.
  const Case cases[] = {{HidAccess::Write, false}, {HidAccess::Read, true}};
  for (const auto& c : cases) {
    RecordingHidBus bus;
    bus.interfaces = {kGenerator};
    bus.failOpen(kGenerator.path, c.failing, "refused");
    HidLink link(bus);

    EXPECT_EQ(link.OpenDeviceW(), 0);
    EXPECT_TRUE(link.deviceOpen());
    EXPECT_TRUE(link.lastOpenResult().matched);
    EXPECT_FALSE(link.lastOpenResult().unavailable);
    EXPECT_TRUE(link.lastOpenResult().error.empty());
    EXPECT_EQ(link.lastOpenResult().path, kGenerator.path);
    EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), c.writesArrive ? 65u : 0u);
  }
}

TEST(HidLinkOpen, OnlyTheLastMatchDecidesUnavailable) {
  struct Case {
    const char* name;
    bool firstFails;
    bool lastFails;
  };
  // In the first case the second generator opens normally, so no error remains, two handles are
  // open and a write returns 65. In the second the good first pair is closed for an empty one: the
  // error is "busy", no handle is open and a write returns 0.
  const Case cases[] = {{"first fails", true, false}, {"last fails", false, true}};
  for (const auto& c : cases) {
    RecordingHidBus bus;
    bus.interfaces = {kGenerator, kSecondGenerator};
    const std::string& failing = c.firstFails ? kGenerator.path : kSecondGenerator.path;
    bus.failOpen(failing, HidAccess::Write, "busy");
    bus.failOpen(failing, HidAccess::Read, "busy");
    HidLink link(bus);

    EXPECT_EQ(link.OpenDeviceW(), 0) << c.name;
    EXPECT_EQ(link.lastOpenResult().unavailable, c.lastFails) << c.name;
    // The empty text expected in the first case shows that an earlier match's error is not carried
    // over to the last one.
    EXPECT_EQ(link.lastOpenResult().error, c.lastFails ? "busy" : "") << c.name;
    EXPECT_EQ(link.lastOpenResult().path, kSecondGenerator.path) << c.name;
    // The last match's pair is kept even when it is empty: the earlier good pair is let go.
    EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), c.lastFails ? 0u : 65u) << c.name;
    EXPECT_EQ(bus.openHandles().size(), c.lastFails ? 0u : 2u) << c.name;
  }
}

TEST(HidLinkWrite, FailingWritesReturnZero) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  bus.failWrites = true;
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01, 0x02}), 0u);
  link.USBWrite(std::vector<std::uint8_t>{0x03});
  // The recording bus notes failed attempts too, so two entries prove that both calls reached it
  // and neither was tried a second time.
  EXPECT_EQ(bus.writes.size(), 2u);
  // The generator is still listed, so a failed write does not make the link let go of it.
  EXPECT_TRUE(link.deviceOpen());
}

TEST(HidLinkWrite, EmptyPacketWritesNothing) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  // An empty packet is dropped before it reaches the bus. It is not padded to a report of zeros,
  // as a packet of one byte would be padded to 65.
  EXPECT_EQ(link.USBWriteG({}), 0u);
  EXPECT_TRUE(bus.writes.empty());
}

TEST(HidLinkTest0, FindsTheGeneratorAndClearsNotConnected) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);

  // notConnected is already false before any search, so a false value alone does not mean that a
  // generator was found; deviceOpen is checked along with it below.
  EXPECT_FALSE(link.notConnected());
  link.test0();
  EXPECT_FALSE(link.notConnected());
  EXPECT_TRUE(link.deviceOpen());
  EXPECT_EQ(bus.enumerateCalls, 1);
}

TEST(HidLinkTest0, DoesNothingWhenAlreadyOpen) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  ASSERT_EQ(bus.enumerateCalls, 1);

  link.test0();
  // The unchanged count shows that test0 returns before it enumerates, unlike USBOpen and
  // OpenDeviceW, which search on every call.
  EXPECT_EQ(bus.enumerateCalls, 1);
  EXPECT_EQ(bus.opens.size(), 2u);
  EXPECT_FALSE(link.notConnected());
}

TEST(HidLinkTest0, SearchesAgainUntilTheGeneratorAppears) {
  RecordingHidBus bus;
  HidLink link(bus);

  link.test0();
  EXPECT_TRUE(link.notConnected());
  bus.interfaces = {kGenerator};
  link.test0();
  // A search that found nothing does not stop the next one: test0 enumerates once per call until
  // there is a match.
  EXPECT_EQ(bus.enumerateCalls, 2);
  EXPECT_FALSE(link.notConnected());
  EXPECT_TRUE(link.deviceOpen());
}

TEST(HidLinkOpen, DeviceOpenFlagIsNeverCleared) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  bus.interfaces.clear();
  // A repeated search that finds nothing answers -1 but leaves the flag as it was. In the hotplug
  // tests it is cleared by interfaceRemoved, or by a failed write whose path is no longer listed.
  EXPECT_EQ(link.OpenDeviceW(), -1);
  EXPECT_TRUE(link.deviceOpen());
}

TEST(HidLinkClose, GeneratorRemovedClosesWriteThenReadHandle) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  link.test0();
  ASSERT_EQ(link.state(), LinkState::Connected);
  const Handle write = openedHandle(bus, kGenerator.path, HidAccess::Write);
  const Handle read = openedHandle(bus, kGenerator.path, HidAccess::Read);

  link.interfaceRemoved(kGenerator.path);
  // The order is part of the expectation: the write handle is closed before the read handle.
  EXPECT_EQ(bus.closes, (std::vector<Handle>{write, read}));
  EXPECT_TRUE(bus.openHandles().empty());

  // Nothing left to close or to write on.
  link.interfaceRemoved(kGenerator.path);
  // Still two closes means the link forgot its handles at the first removal; closing them again
  // would make four.
  EXPECT_EQ(bus.closes.size(), 2u);
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), 0u);
}

TEST(HidLinkClose, DestructorClosesWhatIsStillOpen) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  {
    HidLink link(bus);
    ASSERT_EQ(link.OpenDeviceW(), 0);
    ASSERT_EQ(bus.openHandles().size(), 2u);
  }
  EXPECT_TRUE(bus.openHandles().empty());
  EXPECT_EQ(bus.closes.size(), 2u);
}

TEST(HidLinkReports, FailedWriteNamesThePathAndTheCause) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  bus.failWrites = true;
  bus.writeFailure = "Broken pipe";
  const RecordedReports recorded;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14, 0x00}), 0u);
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Hid);
  // The link puts its own words and the device path in front of the bus's reason, "Broken pipe",
  // so the report can be understood by itself.
  EXPECT_EQ(recorded.reports()[0].what, "cannot write a report to /dev/hidraw2: Broken pipe");
  bus.failWrites = false;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14, 0x00}), 65u);
  EXPECT_EQ(recorded.reports().size(), 1u) << "a write that succeeds says nothing";
}

TEST(HidLinkReports, EachFailedOpenIsReportedWithItsPurpose) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  bus.failOpen(kGenerator.path, HidAccess::Write, "cannot open /dev/hidraw2: Permission denied");
  bus.failOpen(kGenerator.path, HidAccess::Read, "cannot open /dev/hidraw2: Device busy");
  HidLink link(bus);
  const RecordedReports recorded;
  link.test0();
  // One search gives two reports, in the order of the opens. The purpose in brackets is added for
  // the report only; lastOpenResult keeps the bare text of the bus.
  ASSERT_EQ(recorded.reports().size(), 2u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Hid);
  EXPECT_EQ(recorded.reports()[0].what,
            "cannot open /dev/hidraw2: Permission denied (for writing)");
  EXPECT_EQ(recorded.reports()[1].what, "cannot open /dev/hidraw2: Device busy (for reading)");
}

}  // namespace fgx01

namespace fgx01 {

namespace {

// A link past its start-up probe, over a bus without a generator, counting what its listener
// hears and noting the paths its lost listener is told.
struct ProbedLink {
  explicit ProbedLink(bool generatorAtStart) {
    if (generatorAtStart) bus.interfaces = {kGenerator};
    // The listeners are set before test0, so whatever the probe announces is counted as well;
    // tests that count calls set heard back to 0 first. Both lambdas hold this, so a ProbedLink
    // must stay where it was built.
    link.setListener([this] { ++heard; });
    link.setLostListener([this](const std::string& path) { lost.push_back(path); });
    link.test0();
  }
  // The bus has to come before the link: members are built in this order and destroyed in reverse,
  // and the link uses the bus at both ends of its life.
  RecordingHidBus bus;
  HidLink link{bus};
  int heard = 0;
  std::vector<std::string> lost;
};

}  // namespace

TEST(HidLinkHotplug, NothingIsSearchedBeforeTheStartupProbe) {
  RecordingHidBus bus;
  bus.interfaces = {kGenerator};
  HidLink link(bus);
  // A generator is listed, yet nothing is enumerated: until test0 has made the first search, an
  // arrival is ignored and the state stays NotSearched.
  EXPECT_FALSE(link.interfaceAdded());
  EXPECT_EQ(bus.enumerateCalls, 0);
  EXPECT_EQ(link.state(), LinkState::NotSearched);
}

TEST(HidLinkHotplug, PluggedInPulledOutAndPluggedInAgain) {
  ProbedLink p(false);
  EXPECT_EQ(p.link.state(), LinkState::NoGenerator);

  p.bus.interfaces = {kKeyboard};
  // interfaceAdded returns true only when this very call made the connection. Another device, a
  // generator that is already open and one that refuses to open all give false.
  EXPECT_FALSE(p.link.interfaceAdded()) << "another device came";
  EXPECT_EQ(p.link.state(), LinkState::NoGenerator);

  p.bus.interfaces = {kKeyboard, kGenerator};
  p.heard = 0;
  EXPECT_TRUE(p.link.interfaceAdded());
  EXPECT_EQ(p.link.state(), LinkState::Connected);
  EXPECT_TRUE(p.link.deviceOpen());
  EXPECT_EQ(p.link.devicePath(), kGenerator.path);
  EXPECT_EQ(p.heard, 1);
  EXPECT_FALSE(p.link.interfaceAdded()) << "one generator at a time; it is open already";

  // The removed path is compared with the open one, so losing the keyboard leaves the generator's
  // handles alone.
  p.link.interfaceRemoved(kKeyboard.path);
  EXPECT_EQ(p.link.state(), LinkState::Connected) << "another path went";

  p.bus.interfaces = {kKeyboard};
  p.link.interfaceRemoved(kGenerator.path);
  EXPECT_EQ(p.link.state(), LinkState::Disconnected);
  // The lost listener is meant for losses the link finds out by itself, through a failed write.
  // Here the news came from outside, so it stays silent.
  EXPECT_TRUE(p.lost.empty()) << "the watcher announced it: it knows";
  EXPECT_FALSE(p.link.deviceOpen());
  EXPECT_TRUE(p.bus.openHandles().empty()) << "both handles closed";
  // Earlier writes are dropped so that the two checks that follow count only what is sent after
  // the removal and after the return.
  p.bus.writes.clear();
  p.link.USBWrite(std::vector<std::uint8_t>{14, 5});
  EXPECT_TRUE(p.bus.writes.empty()) << "nothing is written to a generator that is gone";

  p.bus.interfaces = {kKeyboard, kGenerator};
  EXPECT_TRUE(p.link.interfaceAdded());
  EXPECT_EQ(p.link.state(), LinkState::Connected);
  p.link.USBWrite(std::vector<std::uint8_t>{14, 5});
  ASSERT_EQ(p.bus.writes.size(), 1u);
  EXPECT_EQ(p.bus.pathOf(p.bus.writes[0].handle), kGenerator.path);
}

TEST(HidLinkHotplug, AGeneratorThatCannotBeOpenedIsNoAccessUntilItCan) {
  ProbedLink p(false);
  p.bus.interfaces = {kGenerator};
  p.bus.failOpen(kGenerator.path, HidAccess::Write, "Permission denied");
  p.bus.failOpen(kGenerator.path, HidAccess::Read, "Permission denied");
  EXPECT_FALSE(p.link.interfaceAdded());
  EXPECT_EQ(p.link.state(), LinkState::NoAccess);
  // Unlike after test0, a match found on arrival whose opens both fail leaves deviceOpen false,
  // and the state tells NoAccess from NoGenerator.
  EXPECT_FALSE(p.link.deviceOpen());
  EXPECT_EQ(p.link.lastOpenResult().error, "Permission denied");

  RecordingHidBus granted;  // a udev rule applied: the same node opens now
  granted.interfaces = {kGenerator};
  HidLink later(granted);
  later.test0();
  EXPECT_EQ(later.state(), LinkState::Connected);
}

TEST(HidLinkHotplug, AFailedWriteLooksAtTheBusAgain) {
  struct Case {
    const char* name;
    bool stillListed;
    LinkState after;
    // The expected failedWrites afterwards: 1 while the handles are kept, 0 once the link has
    // dropped the generator.
    int failures;
    std::vector<std::string> lost;
  };
  const Case cases[] = {
      {"path still listed: keep the handles, count it", true, LinkState::Connected, 1, {}},
      {"path gone: disconnected, and the watcher is to forget it",
       false,
       LinkState::Disconnected,
       0,
       {kGenerator.path}},
  };
  for (const Case& c : cases) {
    ProbedLink p(true);
    ASSERT_EQ(p.link.state(), LinkState::Connected) << c.name;
    p.bus.failWrites = true;
    // The list is emptied without a call to interfaceRemoved, so the link can learn of the loss
    // only by enumerating after the write fails.
    if (!c.stillListed) p.bus.interfaces.clear();
    const int enumerations = p.bus.enumerateCalls;
    p.heard = 0;
    EXPECT_EQ(p.link.USBWriteG(std::vector<std::uint8_t>{14, 2}), 0u) << c.name;
    EXPECT_EQ(p.bus.enumerateCalls, enumerations + 1) << c.name << ": looked once";
    EXPECT_EQ(p.link.state(), c.after) << c.name;
    EXPECT_EQ(p.link.failedWrites(), c.failures) << c.name;
    EXPECT_EQ(p.link.deviceOpen(), c.stillListed) << c.name;
    // The listener is called once in both cases, so a higher failure count is announced even
    // though the state stays Connected.
    EXPECT_EQ(p.heard, 1) << c.name;
    EXPECT_EQ(p.lost, c.lost) << c.name;
  }
}

TEST(HidLinkHotplug, AFailureOfAHandleClosedSinceIsOldNews) {
  ProbedLink p(true);
  // The handle is noted before the generator goes and comes back. The test needs the reopened pair
  // to have other handle values, or the failure passed in below would look current.
  const Handle before = openedHandle(p.bus, kGenerator.path, HidAccess::Write);
  p.bus.interfaces.clear();
  p.link.interfaceRemoved(kGenerator.path);
  p.bus.interfaces = {kGenerator};
  ASSERT_TRUE(p.link.interfaceAdded());
  const int enumerations = p.bus.enumerateCalls;
  // The failure is handed in directly, naming a handle the link no longer holds. Acting on it
  // would count a failure against the new connection, or even drop it.
  p.link.writeFailed(before, "No such device");
  EXPECT_EQ(p.link.state(), LinkState::Connected);
  EXPECT_EQ(p.link.failedWrites(), 0);
  EXPECT_EQ(p.bus.enumerateCalls, enumerations) << "not even looked at";
}

}  // namespace fgx01
