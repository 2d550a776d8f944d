/*
 * Reads HID report descriptors, from files and from byte lists, and compares their output fields
 * with the unnumbered 64-byte report the program sends. A readable descriptor goes through two
 * steps: the reader adds up output bits per report ID, then checkOutputReports turns the sums into
 * a verdict whose reason is empty when they fit. An absent file or a damaged descriptor already
 * fails in the first step, with a reason that says what broke.
 */
#include "device/report_descriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fgx01 {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A vendor-defined application collection of 8-bit fields, as small generators describe
// themselves, around the given items.
Bytes vendorCollection(const Bytes& items) {
  // These items set Report Size to 8 bits (0x75, 0x08) but no Report Count, so the items passed in
  // must bring a count before their output item: 0x95, 0x40, 0x91, 0x02 gives 64 x 8 = 512 bits.
  Bytes descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
  for (const std::uint8_t item : items) descriptor.push_back(item);
  descriptor.push_back(0xC0);
  return descriptor;
}

std::string descriptorFile(const char* name) {
  return std::string(FGX01_DESCRIPTORS) + "/" + name;
}

}  // namespace

// The descriptors as a generator's sysfs report_descriptor gives them, written out as files.
TEST(ReportDescriptorFile, TellsWhetherTheOutputReportIsWhatTheProgramSends) {
  struct Case {
    const char* file;
    bool numbered;
    // Sum of output bits under each report ID, with 0 for unnumbered reports; 512 bits are 64
    // bytes, 504 are 63.
    std::map<std::uint8_t, std::size_t> bitsById;
    std::string verdict;  // empty: it fits
  };
  const Case cases[] = {
      {"fits.bin", false, {{0, 512}}, ""},
      {"numbered.bin",
       true,
       {{2, 504}},
       "its reports are numbered (output report ID 2); the program sends unnumbered reports"},
      {"short.bin", false, {{0, 256}}, "its output report is 32 bytes; the program sends 64 bytes"},
  };
  for (const Case& c : cases) {
    const Result<OutputReports> reports = readOutputReportsFile(descriptorFile(c.file));
    ASSERT_TRUE(reports) << c.file << ": " << reports.reason();
    EXPECT_EQ(reports->numbered, c.numbered) << c.file;
    EXPECT_EQ(reports->bitsById, c.bitsById) << c.file;
    EXPECT_EQ(checkOutputReports(*reports).reason(), c.verdict) << c.file;
  }
}

TEST(ReportDescriptorFile, AMissingFileSaysWhichAndWhy) {
  const std::string path = descriptorFile("absent.bin");
  const Result<OutputReports> reports = readOutputReportsFile(path);
  ASSERT_FALSE(reports);
  // The tail is the system's own text for ENOENT, so the comparison holds where messages are in
  // English.
  EXPECT_EQ(reports.reason(), "cannot read " + path + ": No such file or directory");
}

TEST(ReportDescriptor, ItemsThatShapeTheOutputReport) {
  struct Case {
    const char* name;
    Bytes descriptor;
    std::map<std::uint8_t, std::size_t> bitsById;
    std::string verdict;
  };
  // In the Pop case four 1-bit fields give 4 bits, then the restored size of 8 makes 64 fields add
  // 512. 516 is no whole number of bytes, hence a verdict in bits. The long item announces two
  // data bytes, so 0xFE, 0x02, 0x10, 0xAA and 0xBB are stepped over together.
  const Case cases[] = {
      {"two output items add up",
       vendorCollection({0x95, 0x20, 0x91, 0x02, 0x95, 0x20, 0x91, 0x02}),
       {{0, 512}},
       ""},
      {"a four-byte Report Count",
       vendorCollection({0x97, 0x40, 0x00, 0x00, 0x00, 0x91, 0x02}),
       {{0, 512}},
       ""},
      {"Pop gives back the size Push kept",
       vendorCollection({0xA4, 0x75, 0x01, 0x95, 0x04, 0x91, 0x02, 0xB4, 0x95, 0x40, 0x91, 0x02}),
       {{0, 4 + 512}},
       "its output report is 516 bits; the program sends 64 bytes"},
      {"only an input report",
       vendorCollection({0x95, 0x40, 0x81, 0x02}),
       {},
       "it has no output report; the program sends a 64-byte output report"},
      {"a long item is passed over",
       vendorCollection({0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x95, 0x40, 0x91, 0x02}),
       {{0, 512}},
       ""},
  };
  for (const Case& c : cases) {
    const Result<OutputReports> reports = readOutputReports(c.descriptor);
    ASSERT_TRUE(reports) << c.name << ": " << reports.reason();
    EXPECT_EQ(reports->bitsById, c.bitsById) << c.name;
    EXPECT_EQ(checkOutputReports(*reports).reason(), c.verdict) << c.name;
  }
}

TEST(ReportDescriptor, ADamagedDescriptorIsRefusedWithWhereItBreaks) {
  struct Case {
    const char* name;
    Bytes descriptor;
    std::string reason;
  };
  // Offsets count from zero: 0x06 takes bytes 0 to 2, so 0x26, which needs two data bytes and has
  // one, starts at byte 3. The long item announces five data bytes with one left.
  const Case cases[] = {
      {"a two-byte item cut after one",
       {0x06, 0x00, 0xFF, 0x26, 0xFF},
       "the item at byte 3 is cut off"},
      {"a Pop without a Push", {0x75, 0x08, 0xB4}, "a Pop at byte 2 without a Push"},
      {"a long item longer than the rest",
       {0xFE, 0x05, 0x10, 0x01},
       "a long item runs past the end"},
  };
  for (const Case& c : cases) {
    const Result<OutputReports> reports = readOutputReports(c.descriptor);
    ASSERT_FALSE(reports) << c.name;
    EXPECT_EQ(reports.reason(), c.reason) << c.name;
  }
}

}  // namespace fgx01
