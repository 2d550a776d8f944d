#pragma once

#include <cstdint>
#include <vector>

namespace fgx01 {

// The report a packet must travel in, written out longhand: identifier 0, the packet, zeros up to
// 65 bytes.
inline std::vector<std::uint8_t> expectedFrame(const std::vector<std::uint8_t>& packet) {
  std::vector<std::uint8_t> report(65, 0);
  for (std::size_t i = 0; i < packet.size() && i < 64; ++i) report[i + 1] = packet[i];
  return report;
}

// A packet of the given length whose bytes are all different from zero and from each other's
// neighbours, so a misplaced or missing byte shows.
inline std::vector<std::uint8_t> numberedPacket(std::size_t length, std::uint8_t first) {
  std::vector<std::uint8_t> packet(length);
  for (std::size_t i = 0; i < length; ++i) packet[i] = static_cast<std::uint8_t>(first + i);
  return packet;
}

}  // namespace fgx01
