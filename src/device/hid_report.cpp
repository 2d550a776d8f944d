/*
 * Copies a packet in behind the identifier byte; the zero-initialised array supplies identifier
 * and padding.
 */
#include "device/hid_report.h"

#include <algorithm>

namespace fgx01 {

HidReport frameHidReport(std::span<const std::uint8_t> packet) {
  HidReport report{};
  const std::size_t length = std::min(packet.size(), kHidPayloadMax);
  std::copy_n(packet.begin(), length, report.begin() + 1);
  return report;
}

}  // namespace fgx01
