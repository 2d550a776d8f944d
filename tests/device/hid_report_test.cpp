/*
 * Checks the 65-byte frame around a packet: a zero identifier first, then the packet, then zeros,
 * with anything beyond 64 packet bytes cut off. The first four tests call frameHidReport directly;
 * the last sends two packets through a HidLink and reads the frames back from the recording bus.
 */
#include "device/hid_report.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/hid_link.h"
#include "support/expected_frame.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

std::vector<std::uint8_t> asVector(const HidReport& report) {
  return std::vector<std::uint8_t>(report.begin(), report.end());
}

}  // namespace

TEST(FrameHidReport, OneBytePacket) {
  const std::vector<std::uint8_t> packet{20};
  const HidReport report = frameHidReport(packet);
  EXPECT_EQ(report[0], 0);
  EXPECT_EQ(report[1], 20);
  for (std::size_t i = 2; i < 65; ++i) EXPECT_EQ(report[i], 0) << "byte " << i;
}

TEST(FrameHidReport, PacketBytesFollowTheIdentifierAndZerosFillTheRest) {
  // The lengths reach both ends: 1 leaves 63 zeros to check, 63 leaves only byte 64, and 64 leaves
  // none, so the second loop does not run.
  for (const std::size_t length : {1u, 2u, 9u, 22u, 63u, 64u}) {
    const std::vector<std::uint8_t> packet = numberedPacket(length, 0x80);
    const HidReport report = frameHidReport(packet);
    EXPECT_EQ(report[0], 0) << "length " << length;
    for (std::size_t i = 0; i < length; ++i) {
      EXPECT_EQ(report[i + 1], packet[i]) << "length " << length << " byte " << i + 1;
    }
    for (std::size_t i = length + 1; i < 65; ++i) {
      EXPECT_EQ(report[i], 0) << "length " << length << " byte " << i;
    }
  }
}

TEST(FrameHidReport, SixtyFourBytesFillTheWholePayload) {
  std::vector<std::uint8_t> packet(64);
  // Values 1 to 64 make every payload byte equal to its own index in the report, so a shift by one
  // shows at once.
  for (std::size_t i = 0; i < 64; ++i) packet[i] = static_cast<std::uint8_t>(i + 1);
  const HidReport report = frameHidReport(packet);
  EXPECT_EQ(report[0], 0);
  for (std::size_t i = 1; i <= 64; ++i) EXPECT_EQ(report[i], i) << "byte " << i;
}

TEST(FrameHidReport, LongerPacketIsCutToSixtyFourBytes) {
  for (const std::size_t length : {65u, 70u, 200u}) {
    const std::vector<std::uint8_t> packet = numberedPacket(length, 1);
    const std::vector<std::uint8_t> firstSixtyFour(packet.begin(), packet.begin() + 64);
    EXPECT_EQ(asVector(frameHidReport(packet)), expectedFrame(firstSixtyFour)) << length;
  }
}

TEST(FrameHidReport, ShorterPacketAfterLongerOneLeavesNothingBehind) {
  RecordingHidBus bus;
  bus.interfaces = {{"/dev/hidraw0", 0xfedc, 0x0e01}};
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);

  // The first report puts 0xaa in bytes 1 to 22, the second covers only 1 to 9. A reused buffer
  // that was not cleared would show 0xaa at 10 to 22.
  const std::vector<std::uint8_t> first(22, 0xaa);
  const std::vector<std::uint8_t> second(9, 0x55);
  EXPECT_EQ(link.USBWriteG(first), 65u);
  EXPECT_EQ(link.USBWriteG(second), 65u);

  ASSERT_EQ(bus.writes.size(), 2u);
  const std::vector<std::uint8_t>& report = bus.writes[1].bytes;
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(report[0], 0);
  for (std::size_t i = 1; i <= 9; ++i) EXPECT_EQ(report[i], 0x55) << "byte " << i;
  for (std::size_t i = 10; i <= 64; ++i) EXPECT_EQ(report[i], 0) << "byte " << i;
}

}  // namespace fgx01
