#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fgx01 {

class SharedBlock;

// The arithmetic of the "FGX200Data" poller, apart from the window that acts on it.

// Slot 1 as a function: 0 is direct mode; above 4 counts as 5 (library waveform), negative as 1.
int remoteFunction(std::int32_t slot);

// Hertz from the first value on are passed on in kilohertz, below the second in millihertz.
inline constexpr double kRemoteKilohertzFromHz = 5000;
inline constexpr double kRemoteMillihertzBelowHz = 0.1;

// The frequency limits of direct mode (and of the function commands after the range is chosen):
// at most 1 MHz; from 5000 on taken as kilohertz; below 0.1 taken as kilohertz the other way; at
// least 0.005.
double limitRemoteFrequency(double hertz);
double limitRemoteOffset(double volts);     // -2.5 .. 2.5
double limitRemoteAmplitude(double volts);  // 0.2 .. 8

// The range code chosen for a frequency command: thresholds at 5 x 10^n hertz.
int remoteRangeCode(double hertz);

// The frequency in hertz that a waveform command (function 1, 2, 3 or 5) sets for the hertz in
// its slot: the range is picked at 5 x 10^n Hz and the limited value is then held inside that
// range, so 5 to 10 x 10^n Hz becomes 10^(n+1) Hz; the square stops at 100 kHz.
double remoteWaveformFrequency(int function, double hertz);

// Whether direct mode can set these hertz in any range: it takes the value in the selected range's
// unit after limitRemoteFrequency(), so 5000 up to 10000 Hz and above 0.05 up to 0.1 Hz are out of
// reach.
bool remoteDirectFrequencyReachable(double hertz);

// The library file name in slots 31.., its length in slot 30: the low 8 bits of each slot are one
// byte of the name as the file system holds it (UTF-8 on Linux). A length above 219 is cut to
// 219, the most the block can carry.
std::string remoteLibraryFileName(const SharedBlock& block);
// The same with the slots read through `slot`.
std::string remoteLibraryFileName(const std::function<std::int32_t(std::size_t)>& slot);

// The preset name of a save command in the "MXS200Data" mailbox, packed as the library file name
// is (remote_slots::kPresetNameLength and on); nullopt when its length is outside 0..69.
std::optional<std::string> remotePresetName(const SharedBlock& mailbox);

}  // namespace fgx01
