#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fgx01 {

inline constexpr std::size_t kHidReportSize = 65;
inline constexpr std::size_t kHidPayloadMax = 64;

using HidReport = std::array<std::uint8_t, kHidReportSize>;

// A report built afresh: identifier 0, the packet's bytes, then zeros. Packets longer than 64
// bytes are cut to 64, the most one report can carry.
HidReport frameHidReport(std::span<const std::uint8_t> packet);

}  // namespace fgx01
