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
// What the output limits made of the last command that set the amplitude and offset, written
// before the poll mark; a client sets it to 0 before its command.
inline constexpr std::size_t kLimitResult = 6;
inline constexpr std::int32_t kLimitAsGiven = 0;
inline constexpr std::int32_t kLimitCut = 1;      // a limit cut the setting
inline constexpr std::int32_t kLimitRefused = 2;  // strict limits refused it: nothing changed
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
// Commands of this program: preset N (the argument, 1..9) saved from the panel, recalled onto it
// with the output off, or cleared.
inline constexpr std::int32_t kPresetSaveCommand = 15;
inline constexpr std::int32_t kPresetRecallCommand = 16;
inline constexpr std::int32_t kPresetClearCommand = 17;
// The name a save gives the preset: its length in slot 30, its bytes from slot 31 on, one in the
// low 8 bits of each slot, as the library name in "FGX200Data"; the block ends at slot 99.
inline constexpr std::size_t kPresetNameLength = 30;
inline constexpr std::size_t kPresetNameStart = 31;
inline constexpr std::int32_t kLongestPresetName = 69;
// How a preset command ended, written after it was carried out; a client sets it to 0 first.
inline constexpr std::size_t kPresetResult = 21;
inline constexpr std::int32_t kPresetDone = 1;
inline constexpr std::int32_t kPresetNoSuchSlot = 2;
inline constexpr std::int32_t kPresetEmpty = 3;           // recall of an empty slot
inline constexpr std::int32_t kPresetNotStored = 4;       // the presets file could not be written
inline constexpr std::int32_t kPresetLibraryMissing = 5;  // recalled without its library file
inline constexpr std::int32_t kPresetBadName = 6;         // a name length outside 0..69
inline constexpr std::int32_t kPresetLimited = 7;         // recalled, cut by an output limit

}  // namespace remote_slots

}  // namespace fgx01
