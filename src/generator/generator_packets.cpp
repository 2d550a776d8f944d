/*
 * Lays out the level and frequency commands as fixed-size byte arrays, a three-byte header
 * followed by the payload.
 */
#include "generator/generator_packets.h"

#include <cstddef>

namespace fgx01 {

namespace {

template <std::size_t N>
void putLittleEndian(FrequencyPacket& packet, std::size_t at, std::uint64_t value) {
  // Lowest byte first: 357920 is hex 57620, stored as 20 76 05 and then zeros. Bits beyond N bytes
  // are dropped, so the six-byte frequency word must stay below 2^48.
  for (std::size_t i = 0; i < N; ++i) packet[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

LevelPacket buildLevelPacket(const LevelImage& image) {
  LevelPacket packet{kPacketLeadByte, kLevelCommand, 0};
  for (std::size_t i = 0; i < image.size(); ++i) packet[3 + i] = image[i];
  return packet;
}

FrequencyPacket buildFrequencyPacket(const FrequencyProgram& program) {
  FrequencyPacket packet{kPacketLeadByte, kFrequencyCommand, 0};
  putLittleEndian<8>(packet, 3, program.sweepStep);
  putLittleEndian<6>(packet, 11, program.frequencyWord);
  putLittleEndian<4>(packet, 17, program.tickCount);
  packet[21] = program.sweepFlags;
  return packet;
}

}  // namespace fgx01
