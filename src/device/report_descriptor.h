#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/result.h"

namespace fgx01 {

// What a HID report descriptor says about the reports the host sends (output reports): their
// sizes by report ID, and whether the reports are numbered at all. The link writes one unnumbered
// output report of 64 bytes (65 with the leading report ID 0); a generator whose descriptor says
// otherwise will not take it.
struct OutputReports {
  // Any Report ID item makes every report of the interface numbered.
  bool numbered = false;
  // Bits of output data per report ID (0 when not numbered).
  std::map<std::uint8_t, std::size_t> bitsById;
};

// The largest report descriptor the kernel hands out (HID_MAX_DESCRIPTOR_SIZE).
inline constexpr std::size_t kReportDescriptorByteLimit = 4096;

// Reads the items of a report descriptor; fails on a truncated item or a Pop without its Push.
Result<OutputReports> readOutputReports(const std::vector<std::uint8_t>& descriptor);

// Reads a descriptor from a file: the sysfs report_descriptor of a hidraw device, or a copy.
Result<OutputReports> readOutputReportsFile(const std::string& path);

// "fits" when the output reports are what the program sends, or why not, as a person reads it.
Result<void> checkOutputReports(const OutputReports& reports);

}  // namespace fgx01
