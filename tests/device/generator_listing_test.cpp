/*
 * Checks the text lines that listGenerators makes from a RecordingHidBus with planned interfaces
 * and one planned open failure, and separately how a node name is turned into the path of its
 * report descriptor. The listing gets the descriptor lookup as a function, so the tests can point
 * it at fixture files.
 */
#include "device/generator_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

constexpr const char* kAdvice =
    "Your user needs access to the device through the udev rule that comes with the program: see "
    "\"Access to the generator\" in the help or \"man fgx01\", then plug the generator in again.";

}  // namespace

// Two generators and a mouse; the second generator is not this user's to open.
class GeneratorListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only entries with the generator's vendor and product ids may show up, in this order. The
    // last one has an empty serial number, which is to be listed as "no serial number".
    bus.interfaces = {{"/dev/hidraw1", 0xfedc, 0x0e01, "FG0001"},
                      {"/dev/hidraw0", 0x046d, 0xc52b, "MOUSE"},
                      {"/dev/hidraw2", 0xfedc, 0x0e01, ""}};
    bus.failOpen("/dev/hidraw2", HidAccess::Write, "cannot open /dev/hidraw2: Permission denied");
  }

  // The fixture descriptors stand in for the nodes' sysfs files.
  static std::string descriptorOf(const std::string& node) {
    // The mouse has no entry, and at() throws for an unknown node, so looking up a descriptor for
    // it would fail the test.
    const std::map<std::string, std::string> files = {{"/dev/hidraw1", "fits.bin"},
                                                      {"/dev/hidraw2", "short.bin"}};
    return std::string(FGX01_DESCRIPTORS) + "/" + files.at(node);
  }

  RecordingHidBus bus;
};

TEST_F(GeneratorListingTest, EachGeneratorWithItsSerialNumberAndWhetherItCanBeOpened) {
  // With false there is one line for a generator, and the lookup's result does not appear.
  const std::vector<std::string> lines = listGenerators(bus, false, descriptorOf);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "/dev/hidraw1  serial FG0001  can be opened",
                       std::string("/dev/hidraw2  no serial number  cannot be opened (cannot open "
                                   "/dev/hidraw2: Permission denied). ") +
                           kAdvice,
                   }));
  EXPECT_TRUE(bus.openHandles().empty()) << "every open is closed again";
  EXPECT_EQ(bus.opens.size(), 2u) << "the write and read opens of the generator that opens";
}

TEST_F(GeneratorListingTest, VerboseAddsTheReportDescriptorsVerdict) {
  const std::vector<std::string> lines = listGenerators(bus, true, descriptorOf);
  // Two lines for each of the two generators, with the verdicts at indexes 1 and 3. The second
  // generator gets one although it cannot be opened, because its descriptor is read from a file
  // and not through the bus.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  report descriptor: fits: one unnumbered output report of 64 bytes");
  EXPECT_EQ(lines[3],
            "  report descriptor: does not fit: its output report is 32 bytes; the program sends "
            "64 bytes");
}

TEST_F(GeneratorListingTest, WithoutAGeneratorNothingIsListed) {
  bus.interfaces = {{"/dev/hidraw0", 0x046d, 0xc52b, "MOUSE"}};
  EXPECT_TRUE(listGenerators(bus, true, descriptorOf).empty());
}

TEST(SysfsReportDescriptorPath, OnlyHidrawNodesHaveOne) {
  // A number must follow "hidraw" and end the name: "/dev/hidraw" has none, and the path that goes
  // on after "hidraw1" is refused as well. An empty string means there is no descriptor path.
  const std::map<std::string, std::string> cases = {
      {"/dev/hidraw3", "/sys/class/hidraw/hidraw3/device/report_descriptor"},
      {"/dev/hidraw12", "/sys/class/hidraw/hidraw12/device/report_descriptor"},
      {"/dev/hidraw", ""},
      {"/dev/hidraw1/../../etc", ""},
      {"/tmp/capture.bin", ""},
  };
  for (const auto& [node, expected] : cases) {
    EXPECT_EQ(sysfsReportDescriptorPath(node), expected) << node;
  }
}

}  // namespace fgx01
