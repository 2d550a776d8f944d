#include "device/capture_file_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/hid_link.h"
#include "support/expected_frame.h"

namespace {

namespace fs = std::filesystem;

class CaptureFileBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fgx01-capture-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::vector<std::uint8_t> contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

}  // namespace

TEST_F(CaptureFileBusTest, ListsOneGeneratorAtTheFilePath) {
  const std::string file = (dir_ / "capture.bin").string();
  CaptureFileBus bus(file);
  const std::vector<HidInterfaceInfo> found = bus.enumerate();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, file);
  EXPECT_EQ(found[0].vendorId, 0xfedc);
  EXPECT_EQ(found[0].productId, 0x0e01);
}

TEST_F(CaptureFileBusTest, ReportsArriveInTheFileInOrder) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  EXPECT_FALSE(link.lastOpenResult().unavailable);

  const std::vector<std::uint8_t> packets[] = {
      numberedPacket(9, 0x10), numberedPacket(22, 0x60), {0x20}};
  std::vector<std::uint8_t> expected;
  for (const auto& packet : packets) {
    EXPECT_EQ(link.USBWriteG(packet), 65u);
    const std::vector<std::uint8_t> frame = expectedFrame(packet);
    expected.insert(expected.end(), frame.begin(), frame.end());
    // Each report is in the file as soon as the write returns.
    EXPECT_EQ(fs::file_size(file), expected.size());
  }

  EXPECT_EQ(fs::file_size(file), 3u * 65u);
  EXPECT_EQ(contents(file), expected);
}

TEST_F(CaptureFileBusTest, AppendsToAnExistingFile) {
  const fs::path file = dir_ / "capture.bin";
  {
    std::ofstream out(file, std::ios::binary);
    out << "earlier";
  }
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  const std::vector<std::uint8_t> packet{0x14, 0x02};
  EXPECT_EQ(link.USBWriteG(packet), 65u);

  std::vector<std::uint8_t> expected{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const std::vector<std::uint8_t> frame = expectedFrame(packet);
  expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(contents(file), expected);
}

TEST_F(CaptureFileBusTest, FileInMissingFolderIsUnavailable) {
  const std::string file = (dir_ / "missing" / "capture.bin").string();
  CaptureFileBus bus(file);
  HidLink link(bus);

  EXPECT_EQ(link.OpenDeviceW(), 0);
  const UsbOpenResult& result = link.lastOpenResult();
  EXPECT_TRUE(result.matched);
  EXPECT_TRUE(result.unavailable);
  EXPECT_EQ(result.path, file);
  EXPECT_NE(result.error.find(file), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(std::strerror(ENOENT)), std::string::npos) << result.error;
  EXPECT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x01}), 0u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(CaptureFileBusTest, BothOpensFailForAMissingFolder) {
  const std::string file = (dir_ / "missing" / "capture.bin").string();
  CaptureFileBus bus(file);
  for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
    const HidBus::OpenResult opened = bus.open(file, access);
    EXPECT_EQ(opened.handle, HidBus::kInvalidHandle);
    EXPECT_NE(opened.error.find(file), std::string::npos) << opened.error;
    EXPECT_NE(opened.error.find(std::strerror(ENOENT)), std::string::npos) << opened.error;
  }
}

TEST_F(CaptureFileBusTest, ReadHandleReadsNothing) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  HidLink link(bus);
  ASSERT_EQ(link.OpenDeviceW(), 0);
  ASSERT_EQ(link.USBWriteG(std::vector<std::uint8_t>{0x07}), 65u);

  std::array<std::uint8_t, 64> destination;
  destination.fill(0xee);
  EXPECT_EQ(link.USBReadG(destination), 0u);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(destination[i], 0) << i;
}

TEST_F(CaptureFileBusTest, ReadHandleDoesNotWrite) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  const HidBus::OpenResult opened = bus.open(file.string(), HidAccess::Read);
  ASSERT_NE(opened.handle, HidBus::kInvalidHandle);
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  EXPECT_EQ(bus.write(opened.handle, bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(CaptureFileBusTest, ClosedHandleNoLongerWrites) {
  const fs::path file = dir_ / "capture.bin";
  CaptureFileBus bus(file.string());
  const HidBus::OpenResult opened = bus.open(file.string(), HidAccess::Write);
  ASSERT_NE(opened.handle, HidBus::kInvalidHandle);
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  EXPECT_EQ(bus.write(opened.handle, bytes.data(), bytes.size()), 3u);
  bus.close(opened.handle);
  EXPECT_EQ(bus.write(opened.handle, bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(fs::file_size(file), 3u);
}
