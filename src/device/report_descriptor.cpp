/*
 * Walks a HID report descriptor item by item, adding up the output bits the device expects under
 * each report ID, and judges whether the link's single report fits. readOutputReportsFile() loads
 * the bytes and hands them to readOutputReports(); checkOutputReports() takes the totals either
 * returns. Problems come back as sentences for a person to read, the parser's with the byte
 * position where it helps.
 */
#include "device/report_descriptor.h"

#include "core/safe_file.h"
#include "device/hid_report.h"

namespace fgx01 {

namespace {

// Item tags of the HID class definition (6.2.2), by item type.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
// Tags are unique only within an item type: Output and Report Count are both 0x9, so the type is
// tested before the tag.
constexpr std::uint8_t kOutputTag = 0x9;
constexpr std::uint8_t kReportSizeTag = 0x7;
constexpr std::uint8_t kReportIdTag = 0x8;
constexpr std::uint8_t kReportCountTag = 0x9;
constexpr std::uint8_t kPushTag = 0xA;
constexpr std::uint8_t kPopTag = 0xB;
constexpr std::uint8_t kLongItemPrefix = 0xFE;
// The report the link writes, without the leading report ID 0 that says it is unnumbered.
constexpr std::size_t kSentReportBits = (kHidReportSize - 1) * 8;

// The global items that size a report; Push and Pop save and restore them.
struct ReportGlobals {
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  std::uint8_t id = 0;
};

// Starts from the last byte, the most significant: 00 02 gives 0x0200, or 512. No bytes give 0.
std::uint32_t littleEndian(const std::uint8_t* data, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = length; i > 0; --i) value = (value << 8) | data[i - 1];
  return value;
}

}  // namespace

Result<OutputReports> readOutputReports(const std::vector<std::uint8_t>& descriptor) {
  OutputReports reports;
  ReportGlobals globals;
  std::vector<ReportGlobals> pushed;
  std::size_t at = 0;
  while (at < descriptor.size()) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == kLongItemPrefix) {
      // Long items carry no report layout; their data size is the next byte.
      if (at + 3 > descriptor.size())
        return Failure{"a long item is cut off at byte " + std::to_string(at)};
      // Skips prefix, size byte, tag byte and data: a size byte of 2 moves on by 5. This can pass
      // the end, hence the next test.
      at += 3 + descriptor[at + 1];
      if (at > descriptor.size()) return Failure{"a long item runs past the end"};
      continue;
    }
    // The low two bits code the data length, with 3 standing for 4 bytes. Prefix 0x75 has length
    // 1, type 1 (global) and tag 7, Report Size.
    const std::size_t length = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
    // Must come before littleEndian(), which reads length bytes unchecked.
    if (at + 1 + length > descriptor.size()) {
      return Failure{"the item at byte " + std::to_string(at) + " is cut off"};
    }
    const auto type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
    const auto tag = static_cast<std::uint8_t>(prefix >> 4);
    const std::uint32_t value = littleEndian(descriptor.data() + at + 1, length);
    if (type == kGlobal) {
      switch (tag) {
        case kReportSizeTag:
          globals.size = value;
          break;
        case kReportCountTag:
          globals.count = value;
          break;
        case kReportIdTag:
          globals.id = static_cast<std::uint8_t>(value);
          reports.numbered = true;
          break;
        case kPushTag:
          pushed.push_back(globals);
          break;
        case kPopTag:
          if (pushed.empty())
            return Failure{"a Pop at byte " + std::to_string(at) + " without a Push"};
          globals = pushed.back();
          pushed.pop_back();
          break;
        default:
          break;
      }
    } else if (type == kMain && tag == kOutputTag) {
      // Adds, because several Output items can make up one report: size 8 and count 64 give 512
      // bits, and a second item under the same globals gives 1024. Widening first keeps the
      // product from wrapping at 32 bits where size_t is wider.
      reports.bitsById[globals.id] += std::size_t{globals.size} * globals.count;
    }
    at += 1 + length;
  }
  return reports;
}

Result<OutputReports> readOutputReportsFile(const std::string& path) {
  const Result<std::string, FileProblem> content =
      readRegularFile(path, kReportDescriptorByteLimit);
  if (!content) return Failure{"cannot read " + path + ": " + content.reason()};
  const Result<OutputReports> reports =
      readOutputReports(std::vector<std::uint8_t>(content->begin(), content->end()));
  if (!reports) return Failure{path + ": " + reports.reason()};
  return reports;
}

Result<void> checkOutputReports(const OutputReports& reports) {
  // Numbered reports are refused whatever their size, so the size tests below deal with ID 0
  // alone.
  if (reports.numbered) {
    std::string ids;
    for (const auto& [id, bits] : reports.bitsById) {
      // An Output item with size or count 0 leaves an entry without bits, which is no report to
      // name.
      if (bits == 0) continue;
      ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    }
    return Failure{"its reports are numbered (output report ID " + (ids.empty() ? "none" : ids) +
                   "); the program sends unnumbered reports"};
  }
  const auto output = reports.bitsById.find(0);
  if (output == reports.bitsById.end() || output->second == 0) {
    return Failure{"it has no output report; the program sends a 64-byte output report"};
  }
  if (output->second != kSentReportBits) {
    const std::size_t bits = output->second;
    // 504 bits reads as "63 bytes", while 500 stays "500 bits" rather than being rounded.
    const std::string size =
        bits % 8 == 0 ? std::to_string(bits / 8) + " bytes" : std::to_string(bits) + " bits";
    return Failure{"its output report is " + size + "; the program sends 64 bytes"};
  }
  return {};
}

}  // namespace fgx01
