#pragma once

#include <cstddef>
#include <cstdint>

namespace fgx01 {

// The slot layout of the remote-control blocks, shared by the program and its clients.
namespace remote_slots {

// "FGX200Data".
inline constexpr std::size_t kFunction = 1;
inline constexpr std::size_t kFrequency = 2;  // millihertz
inline constexpr std::size_t kAmplitude = 3;  // millivolts peak to peak
inline constexpr std::size_t kOffset = 4;     // millivolts
inline constexpr std::size_t kPollMark = 5;
inline constexpr std::size_t kControl = 10;
inline constexpr std::size_t kSweepStop = 20;  // millihertz
inline constexpr std::size_t kSweepTime = 21;  // milliseconds
inline constexpr std::size_t kNameLength = 30;
inline constexpr std::size_t kNameStart = 31;
// Slots 31..249: the longest name the block can carry.
inline constexpr std::int32_t kLongestName = 219;

inline constexpr std::int32_t kPollMarkValue = 56;
inline constexpr std::int32_t kHoldControlWord = 221;
inline constexpr std::int32_t kOutputOffControlWord = 223;
inline constexpr int kSweepFunction = 4;
inline constexpr int kLibraryFunction = 5;

// "MXS200Data".
inline constexpr std::size_t kCommand = 0;
inline constexpr std::size_t kArgument = 1;
inline constexpr std::size_t kFirstStatus = 10;
inline constexpr std::size_t kLastStatus = 20;
inline constexpr std::int32_t kShowHideCommand = 14;

}  // namespace remote_slots

}  // namespace fgx01
