/*
 * Runs HidLink on a real HidapiBus whose hidapi calls end in a fake, which keeps the plugged-in
 * devices, the open handles and a record of the writes. A test plugs in devices, opens the link
 * and sends packets, then compares the bytes, results and handle counts the fake saw with what the
 * link returned and reported. The fake's state is shared by the whole process, so it is reset
 * before each test and, where a test loops over cases, before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/hid_link.h"
#include "fake_hidapi_fixture.h"
#include "hidapi/hidapi_bus.h"
#include "support/expected_frame.h"
#include "support/fake_hidapi.h"
#include "support/recorded_reports.h"

namespace fgx01 {

// The link over the real hidapi bus, down to what hidapi is handed.

namespace {

struct Plugged {
  std::string path;
  std::uint16_t vendorId;
  std::uint16_t productId;
};

}  // namespace

using HidLinkOverHidapi = FakeHidapiTest;

TEST_F(HidLinkOverHidapi, TheGeneratorIsFoundByItsIdentityText) {
  struct Case {
    const char* name;
    std::vector<Plugged> plugged;
    std::string writtenTo;  // empty: no match, nothing written
  };
  // The wrong devices differ from the generator in one id by a single step, 0xfedd for 0xfedc and
  // 0x0e00 for 0x0e01, so a match on one id alone would be caught. The last row puts another
  // device between two generators.
  const Case cases[] = {
      {"nothing plugged in", {}, ""},
      {"the generator beside a keyboard",
       {{"/dev/hidraw0", 0x046d, 0xc52b}, {"/dev/hidraw2", 0xfedc, 0x0e01}},
       "/dev/hidraw2"},
      {"another vendor's product 0e01", {{"/dev/hidraw2", 0xfedd, 0x0e01}}, ""},
      {"another product of the vendor", {{"/dev/hidraw2", 0xfedc, 0x0e00}}, ""},
      {"two generators: the last one",
       {{"/dev/hidraw2", 0xfedc, 0x0e01},
        {"/dev/hidraw0", 0x046d, 0xc52b},
        {"/dev/hidraw7", 0xfedc, 0x0e01}},
       "/dev/hidraw7"},
  };
  for (const auto& c : cases) {
    // Clears the devices and recorded writes of the previous row, which would otherwise be counted
    // in this one.
    fake_hidapi::reset();
    for (const auto& p : c.plugged) fake_hidapi::plug(p.path, p.vendorId, p.productId);
    // Declared outside the inner block, so the link is destroyed first. The handle count after the
    // block then shows that the link closed its handles, not that the bus did so on its way out.
    HidapiBus bus;
    {
      HidLink link(bus);
      const bool found = !c.writtenTo.empty();
      EXPECT_EQ(link.OpenDeviceW(), found ? 0 : -1) << c.name;
      EXPECT_EQ(link.lastOpenResult().path, c.writtenTo) << c.name;
      // Only the last match's write and read handles stay open.
      EXPECT_EQ(fake_hidapi::openHandles(), found ? 2u : 0u) << c.name;

      EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), found ? 65u : 0u) << c.name;
      const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
      // Must be an ASSERT, since calls[0] is read next.
      ASSERT_EQ(calls.size(), found ? 1u : 0u) << c.name;
      if (found) {
        EXPECT_EQ(calls[0].path, c.writtenTo) << c.name;
      }
    }
    EXPECT_EQ(fake_hidapi::openHandles(), 0u) << c.name;
  }
}

TEST_F(HidLinkOverHidapi, USBWriteGSendsReportZeroThenThePacketZeroPadded) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  HidapiBus bus;
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  // Byte 0 is the report number 0, so the packet's single byte 20 lands at index 1 and the other
  // 63 bytes stay zero. This frame is written out by hand, so it does not depend on expectedFrame.
  std::vector<std::uint8_t> oneByte(65, 0);
  oneByte[1] = 20;
  const std::vector<std::uint8_t> longer = numberedPacket(40, 0x80);
  const std::vector<std::uint8_t> nine = numberedPacket(9, 0x30);
  // The order matters: the 40-byte packet has to come right before the nine-byte one, or leftovers
  // in a reused buffer would not show.
  const std::vector<std::vector<std::uint8_t>> packets = {{20}, longer, nine};
  // The nine-byte packet's report must not carry the longer one's bytes past its own.
  const std::vector<std::vector<std::uint8_t>> expected = {oneByte, expectedFrame(longer),
                                                           expectedFrame(nine)};

  for (const auto& packet : packets) EXPECT_EQ(link.USBWriteG(packet), 65u) << packet.size();
  const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].path, "/dev/hidraw2") << i;
    EXPECT_EQ(calls[i].bytes, expected[i]) << i;
  }
}

TEST_F(HidLinkOverHidapi, AWriteToARemovedGeneratorSaysWhyAndDisconnects) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  HidapiBus bus;
  HidLink link(bus);
  link.test0();
  ASSERT_EQ(link.state(), LinkState::Connected);
  fake_hidapi::unplug("/dev/hidraw2");

  // Made after the link has connected, just before the write whose reports are compared.
  const RecordedReports recorded;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14, 0x01}), 0u);
  // The failed write and the loss of the generator are reported separately, as the first and the
  // last entry.
  ASSERT_GE(recorded.reports().size(), 2u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Hid);
  EXPECT_EQ(recorded.reports()[0].what, "cannot write a report to /dev/hidraw2: No such device");
  EXPECT_EQ(recorded.reports().back().what, "the generator at /dev/hidraw2 is gone");
  // The fake records failed calls too, so one entry with result -1 means that the write reached
  // hidapi and was not repeated.
  ASSERT_EQ(fake_hidapi::writes().size(), 1u);
  EXPECT_EQ(fake_hidapi::writes()[0].result, -1);
  EXPECT_EQ(link.state(), LinkState::Disconnected);
  EXPECT_EQ(fake_hidapi::openHandles(), 0u) << "both handles closed";

  link.USBWrite(std::vector<std::uint8_t>{0x14, 0x01});
  EXPECT_EQ(fake_hidapi::writes().size(), 1u) << "nothing more is tried";
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  // Plugging in alone does not open anything; the link opens its handles again when it is told of
  // the interface.
  EXPECT_TRUE(link.interfaceAdded());
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14}), 65u) << "plugged in again";
}

// Pulled out and plugged in again at the same node before anyone listed the bus: the listing
// shows the path as if nothing happened, but the old handles are dead.
TEST_F(HidLinkOverHidapi, AGeneratorBackBeforeTheFailedWriteIsLookedAtIsOpenedAgain) {
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
  HidapiBus bus;
  HidLink link(bus);
  std::vector<std::string> lost;
  link.setLostListener([&lost](const std::string& path) { lost.push_back(path); });
  link.test0();
  ASSERT_EQ(link.state(), LinkState::Connected);
  // No call on the link comes between these two lines, so it first learns of the removal from the
  // failed write.
  fake_hidapi::unplug("/dev/hidraw2");
  fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);

  const RecordedReports recorded;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14, 0x01}), 0u);
  EXPECT_EQ(link.state(), LinkState::Disconnected);
  // A write that fails because the generator was pulled out leaves this count at 0, unlike the
  // short writes in the next test.
  EXPECT_EQ(link.failedWrites(), 0);
  EXPECT_EQ(lost, std::vector<std::string>{"/dev/hidraw2"}) << "the watcher is to forget it";
  ASSERT_FALSE(recorded.reports().empty());
  EXPECT_EQ(recorded.reports().back().what,
            "the generator at /dev/hidraw2 was pulled out and is back");
  EXPECT_EQ(fake_hidapi::openHandles(), 0u) << "the dead handles are closed";

  EXPECT_TRUE(link.interfaceAdded()) << "its next sighting opens it again";
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14}), 65u);
  const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
  // The first entry is the write on the dead handle, the second the one after reopening.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].result, 65);
}

TEST_F(HidLinkOverHidapi, AShortWriteReturnsTheCountHidapiWroteAndIsCounted) {
  // 30 is cut off in the middle, 64 is a single byte short of the full 65, and 0 is nothing
  // written without hidapi signalling an error. Each must count as a failure and still be returned
  // as it is.
  for (const int written : {30, 64, 0}) {
    fake_hidapi::reset();
    fake_hidapi::plug("/dev/hidraw2", 0xfedc, 0x0e01);
    HidapiBus bus;
    HidLink link(bus);
    ASSERT_EQ(link.OpenDeviceW(), 0);
    fake_hidapi::shortenWrites(1, written);

    const RecordedReports recorded;
    EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14}), static_cast<std::size_t>(written));
    // Exactly one report: the generator is still there, so no message about its loss follows.
    ASSERT_EQ(recorded.reports().size(), 1u) << written;
    EXPECT_EQ(recorded.reports()[0].what, "cannot write a report to /dev/hidraw2: only " +
                                              std::to_string(written) + " of 65 bytes written");
    EXPECT_EQ(link.failedWrites(), 1) << written;
    EXPECT_TRUE(link.deviceOpen()) << written << ": still listed, still open";
    // Only the next write was short.
    EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x14}), 65u) << written;
    EXPECT_EQ(link.failedWrites(), 1) << written;
  }
}

}  // namespace fgx01
