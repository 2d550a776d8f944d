/*
 * Runs HidapiBus on top of a fake hidapi that is scripted with plugged nodes, queued reports and
 * failures, and checks both what the bus returns and which calls reached the fake. The fake's
 * state is shared by the whole process, so tests that loop over cases reset it before each one.
 * Open and write failures come back as the reason in a Result, while failures of initialisation
 * and listing go out as diagnostic reports.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_hidapi_fixture.h"
#include "hidapi/hidapi_bus.h"
#include "support/expected_frame.h"
#include "support/fake_hidapi.h"
#include "support/recorded_reports.h"

namespace fgx01 {

namespace {

using Interfaces = std::vector<HidInterfaceInfo>;

// Each interface as "path fedc:0e01", so that a whole list compares in one expectation.
std::vector<std::string> described(const Interfaces& interfaces) {
  std::vector<std::string> lines;
  for (const auto& i : interfaces) {
    // A space, four digits, a colon, four digits and the closing zero take 11 bytes for 16-bit
    // numbers, so 16 are enough.
    char ids[16];
    std::snprintf(ids, sizeof ids, " %04x:%04x", static_cast<unsigned>(i.vendorId),
                  static_cast<unsigned>(i.productId));
    lines.push_back(i.path + ids);
  }
  return lines;
}

std::vector<std::string> texts(const RecordedReports& recorded) {
  std::vector<std::string> lines;
  for (const auto& r : recorded.reports()) {
    // A wrong area fails the test without ending it, and the text is kept, so the caller can still
    // compare the full list.
    EXPECT_EQ(r.area, DiagnosticArea::Hid) << r.what;
    lines.push_back(r.what);
  }
  return lines;
}

}  // namespace

using HidapiBusOverDouble = FakeHidapiTest;

TEST_F(HidapiBusOverDouble, EnumerateListsExactlyThePluggedInterfaces) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> listed;
  };
  // The expected order is that of plugging in, not of the names: hidraw2 comes before hidraw0.
  // Plugging a second device into an occupied node replaces the first, so one entry is listed.
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"two",
       [] {
         fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
         fake_hidapi::plug("/dev/hidraw0", 0x046d, 0xc52b);
       },
       {"/dev/hidraw2 fedc:0e01", "/dev/hidraw0 046d:c52b"}},
      {"one of two unplugged",
       [] {
         fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
         fake_hidapi::plug("/dev/hidraw0", 0x046d, 0xc52b);
         fake_hidapi::unplug("/dev/hidraw2");
       },
       {"/dev/hidraw0 046d:c52b"}},
      {"another device on the same node",
       [] {
         fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
         fake_hidapi::plug("/dev/hidraw2", 0x1234, 0xabcd);
       },
       {"/dev/hidraw2 1234:abcd"}},
  };
  for (const auto& c : cases) {
    fake_hidapi::reset();
    c.arrange();
    HidapiBus bus;
    EXPECT_EQ(described(bus.enumerate()), c.listed) << c.name;
  }
}

// Generators of one kind are told apart by their USB serial numbers, which hidapi gives as wide
// text and the bus as UTF-8.
TEST_F(HidapiBusOverDouble, EnumerateGivesEachSerialNumberAsUtf8) {
  struct Case {
    const char* name;
    std::wstring given;
    std::string listed;
  };
  // U+00C5 becomes the two bytes c3 85. The euro sign's bytes are a separate literal because a hex
  // escape takes every hex digit that follows, and would swallow the "1". 0xD800 is half of a
  // surrogate pair and no character, so the replacement character U+FFFD, ef bf bd, stands in for
  // it.
  const Case cases[] = {
      {"none", L"", ""},
      {"ASCII", L"FG0123", "FG0123"},
      {"two-byte characters", L"\u00c5ngstr\u00f6m", "\xc3\x85ngstr\xc3\xb6m"},
      {"a three-byte character", L"\u20ac1",
       "\xe2\x82\xac"
       "1"},
      {"a character beyond the first plane", L"\U0001F50C", "\xf0\x9f\x94\x8c"},
      {"no character at all", std::wstring(1, static_cast<wchar_t>(0xD800)), "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    fake_hidapi::reset();
    fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01, c.given);
    HidapiBus bus;
    const Interfaces listed = bus.enumerate();
    ASSERT_EQ(listed.size(), 1u) << c.name;
    EXPECT_EQ(listed[0].serialNumber, c.listed) << c.name;
  }
}

TEST_F(HidapiBusOverDouble, WriteHandsHidapiTheBufferAndReturnsWhatItWrote) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool succeeds;
    // A count of 0 can be a success: hidapi accepted the call and wrote nothing. Only the Result
    // itself tells that from a failure.
    std::size_t written;
    std::string reason;
    bool pulledOut;
  };
  // A short write of 30 is passed on as it is. In the last case the node exists again, but the
  // handle belongs to the device that was removed, so it still fails and still counts as pulled
  // out.
  const Case cases[] = {
      {"whole report", [] {}, true, 65, "", false},
      {"short write", [] { fake_hidapi::shortenWrites(1, 30); }, true, 30, "", false},
      {"nothing written", [] { fake_hidapi::shortenWrites(1, 0); }, true, 0, "", false},
      {"device removed", [] { fake_hidapi::unplug("/dev/hidraw2"); }, false, 0, "No such device",
       true},
      {"device removed and plugged in again at the same node",
       [] {
         fake_hidapi::unplug("/dev/hidraw2");
         fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
       },
       false, 0, "No such device", true},
  };
  const std::vector<std::uint8_t> report = expectedFrame(numberedPacket(64, 0x40));
  for (const auto& c : cases) {
    fake_hidapi::reset();
    fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
    HidapiBus bus;
    // The open comes before arrange, so that unplugging hits a handle already in use instead of
    // making the open fail.
    const Result<HidBus::Handle> handle = bus.open("/dev/hidraw2", HidAccess::Write);
    ASSERT_TRUE(handle) << c.name << ": " << handle.reason();
    c.arrange();

    const Result<std::size_t> written = bus.write(*handle, report.data(), report.size());
    EXPECT_EQ(static_cast<bool>(written), c.succeeds) << c.name;
    if (written) {
      EXPECT_EQ(*written, c.written) << c.name;
    }
    EXPECT_EQ(written.reason(), c.reason) << c.name;
    EXPECT_EQ(bus.pulledOut(*handle), c.pulledOut) << c.name;

    const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
    // One call in every case, the short and failed ones included, shows that the bus does not
    // repeat a write or send the rest.
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].path, "/dev/hidraw2") << c.name;
    EXPECT_EQ(calls[0].bytes, report) << c.name;
  }
}

TEST_F(HidapiBusOverDouble, AHandleOpenedWhereAPulledOutOneWasIsNotPulledOut) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  HidapiBus bus;
  const Result<HidBus::Handle> first = bus.open("/dev/hidraw2", HidAccess::Write);
  ASSERT_TRUE(first) << first.reason();
  fake_hidapi::unplug("/dev/hidraw2");
  const std::array<std::uint8_t, 2> report{0, 20};
  ASSERT_FALSE(bus.write(*first, report.data(), report.size()));
  ASSERT_TRUE(bus.pulledOut(*first));
  // Closing frees the slot, and the next open gets the same handle value. The pulled-out mark must
  // go with the old device, or the new handle would start out as dead.
  bus.close(*first);

  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  const Result<HidBus::Handle> second = bus.open("/dev/hidraw2", HidAccess::Write);
  ASSERT_TRUE(second) << second.reason();
  // This is an assertion because with a different value the next check would pass without proving
  // anything.
  ASSERT_EQ(*second, *first) << "the free slot is handed out again";
  EXPECT_FALSE(bus.pulledOut(*second));
  EXPECT_TRUE(bus.write(*second, report.data(), report.size()));
  bus.close(*second);
}

TEST_F(HidapiBusOverDouble, OpeningAnUnpluggedNodeFailsWithHidapisReason) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  fake_hidapi::unplug("/dev/hidraw2");
  HidapiBus bus;
  const Result<HidBus::Handle> opened = bus.open("/dev/hidraw2", HidAccess::Read);
  ASSERT_FALSE(opened);
  // The bus passes hidapi's text on unchanged, with nothing added in front of it.
  EXPECT_EQ(opened.reason(),
            "Failed to open a device with path '/dev/hidraw2': No such file or directory");
}

TEST_F(HidapiBusOverDouble, ReadPutsTheReportIdentifierInFront) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::size_t count;
    std::vector<std::uint8_t> front;  // the first bytes of the buffer afterwards
  };
  // Three queued bytes give a count of 4, because the bus puts a zero identifier before them. A
  // removed device gives 0, just as a timeout does, even with a report still queued, so the count
  // alone does not tell the two apart.
  const Case cases[] = {
      {"report waiting",
       [] {
         fake_hidapi::queueReport("/dev/hidraw2", {0x81, 0x02, 0x03});
       },
       4,
       {0x00, 0x81, 0x02, 0x03, 0xee}},
      {"nothing within the timeout", [] {}, 0, {}},
      {"device removed",
       [] {
         fake_hidapi::queueReport("/dev/hidraw2", {0x81});
         fake_hidapi::unplug("/dev/hidraw2");
       },
       0,
       {}},
  };
  for (const auto& c : cases) {
    fake_hidapi::reset();
    fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
    HidapiBus bus;
    const Result<HidBus::Handle> handle = bus.open("/dev/hidraw2", HidAccess::Read);
    ASSERT_TRUE(handle) << c.name;
    c.arrange();

    std::array<std::uint8_t, 65> buffer;
    // The filler makes untouched bytes visible: 0xee at index 4 in the first case shows that
    // nothing was stored beyond the count. For the cases that return 0 the front is empty and the
    // buffer is not examined.
    buffer.fill(0xee);
    EXPECT_EQ(bus.read(*handle, buffer.data(), buffer.size()), c.count) << c.name;
    for (std::size_t i = 0; i < c.front.size(); ++i) EXPECT_EQ(buffer[i], c.front[i]) << c.name;

    // hidapi is asked for the report without its identifier, and for no more than a second.
    const std::vector<fake_hidapi::ReadCall> calls = fake_hidapi::reads();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    // The buffer holds 65 bytes, of which the first is reserved for the identifier, so 64 are left
    // to ask for.
    EXPECT_EQ(calls[0].length, 64u) << c.name;
    EXPECT_EQ(calls[0].milliseconds, 1000) << c.name;
  }
}

TEST_F(HidapiBusOverDouble, AFailedInitIsReportedOnceWithItsReason) {
  struct Case {
    std::string reason;
    int error;
    std::string reported;
  };
  // The cases show the order of preference: hidapi's own text, then the text of the error number,
  // and with neither of them the general input/output error.
  const Case cases[] = {
      {"Couldn't create udev context", 0, "hid_init failed: Couldn't create udev context"},
      {"", ENOMEM, "hid_init failed: Cannot allocate memory"},
      {"", 0, "hid_init failed: Input/output error"},
  };
  for (const auto& c : cases) {
    fake_hidapi::reset();
    fake_hidapi::failInit(c.reason, c.error);
    fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
    const RecordedReports recorded;
    HidapiBus bus;
    // A failed initialisation does not stop the listing, and building the bus and enumerating
    // together produce a single report.
    EXPECT_EQ(bus.enumerate().size(), 1u) << c.reported;
    EXPECT_EQ(texts(recorded), std::vector<std::string>{c.reported});
  }
}

TEST_F(HidapiBusOverDouble, AnEmptyListIsReportedOncePerChangeOfReason) {
  const std::string nothing = "no HID interface listed: No HID devices found in the system.";
  const std::string udev = "no HID interface listed: udev is gone";
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> reportsSoFar;
  };
  // Polls that stay empty for the same reason add nothing. A list with an entry makes the bus
  // forget the reason, so the unplugging is reported again in the same words. Going from the udev
  // failure back to plain emptiness is a change of reason too, and adds a fourth report.
  const Step steps[] = {
      {"first empty poll", [] {}, {nothing}},
      {"second empty poll", [] {}, {nothing}},
      {"third empty poll", [] {}, {nothing}},
      {"plugged in", [] { fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01); }, {nothing}},
      {"unplugged", [] { fake_hidapi::unplug("/dev/hidraw2"); }, {nothing, nothing}},
      {"listing fails",
       [] { fake_hidapi::failEnumerate("udev is gone"); },
       {nothing, nothing, udev}},
      {"listing fails again", [] {}, {nothing, nothing, udev}},
      {"listing works, still empty",
       [] { fake_hidapi::failEnumerate(std::nullopt); },
       {nothing, nothing, udev, nothing}},
  };
  // All steps share one recorder and one bus, since each expected list contains every report made
  // so far.
  const RecordedReports recorded;
  HidapiBus bus;
  for (const auto& step : steps) {
    step.act();
    bus.enumerate();
    EXPECT_EQ(texts(recorded), step.reportsSoFar) << step.name;
  }
}

TEST_F(HidapiBusOverDouble, DestructionClosesTheHandlesStillOpenOnce) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  fake_hidapi::plug("/dev/hidraw0", 0x046d, 0xc52b);
  {
    HidapiBus bus;
    std::vector<HidBus::Handle> handles;
    // The same node is opened twice on purpose: each open gives a handle of its own, so closing
    // one must leave the other open.
    for (const char* path : {"/dev/hidraw2", "/dev/hidraw2", "/dev/hidraw0"}) {
      const Result<HidBus::Handle> opened = bus.open(path, HidAccess::Write);
      ASSERT_TRUE(opened) << path;
      handles.push_back(*opened);
    }
    // Closing the middle handle leaves a gap between two open ones. The destructor has to close
    // both neighbours and pass over the one already closed.
    bus.close(handles[1]);
    EXPECT_EQ(fake_hidapi::openHandles(), 2u);
  }
  EXPECT_EQ(fake_hidapi::openHandles(), 0u);
  EXPECT_EQ(fake_hidapi::misuses(), std::vector<std::string>{});
}

}  // namespace fgx01
