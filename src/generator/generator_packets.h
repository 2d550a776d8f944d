#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "generator/generator_state.h"

namespace fgx01 {

// The command packets the generator understands. Multi-byte numbers are little-endian.
using LevelPacket = std::array<std::uint8_t, 9>;
using FrequencyPacket = std::array<std::uint8_t, 22>;

inline constexpr std::uint8_t kPacketLeadByte = 14;
inline constexpr std::uint8_t kLevelCommand = 5;
inline constexpr std::uint8_t kFrequencyCommand = 2;
inline constexpr std::uint8_t kCloseCommand = 20;
// Positions in the level packet.
inline constexpr std::size_t kLevelOutputEnabledByte = 7;
inline constexpr std::size_t kLevelWaveformByte = 8;

// The numbers of one frequency packet.
struct FrequencyProgram {
  std::uint64_t sweepStep = 0;      // bytes 3..10
  std::uint64_t frequencyWord = 0;  // bytes 11..16, low 48 bits
  std::uint32_t tickCount = 0;      // bytes 17..20
  std::uint8_t sweepFlags = 0;      // byte 21
};

inline constexpr std::uint8_t kSweepFlagLogarithmic = 2;
inline constexpr std::uint8_t kSweepFlagDownward = 4;

// 14, 5, 0, then the six bytes of the level image.
LevelPacket buildLevelPacket(const LevelImage& image);

// 14, 2, 0, sweep step, frequency word, tick count, sweep flags.
FrequencyPacket buildFrequencyPacket(const FrequencyProgram& program);

}  // namespace fgx01
