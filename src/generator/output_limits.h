#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"

namespace fgx01 {

// The user's limits on the output voltage, to protect the circuit under test: while on, neither
// peak of the output (offset + amplitude / 2 and offset - amplitude / 2, in volts) goes beyond
// them. Strict: a value beyond a limit, or beyond what the generator makes, is refused by the
// ways in that can say so, instead of being cut.
struct OutputLimits {
  bool enabled = false;
  double high = 7.5;
  double low = -7.5;
  bool strict = false;

  bool operator==(const OutputLimits&) const = default;
};

// The farthest either peak reaches: 2.5 V of offset and half of 10 Vpp.
inline constexpr double kOutputReachVolts = 7.5;
// The least room between the limits: the smallest amplitude the panel sets.
inline constexpr double kLimitSpanMinimumVolts = 0.2;

// Limits a user may set: each inside the reach, the high at least the least room above the low.
// Why not, in words for the user.
Result<void> checkLimits(double low, double high);

// What a level packet carries before calibration: the amplitude in volts peak to peak, the
// offset as its code.
struct LevelSetting {
  double amplitude = 0;
  std::uint8_t offsetCode = 0;

  bool operator==(const LevelSetting&) const = default;
};

double highPeak(const LevelSetting& level);
double lowPeak(const LevelSetting& level);

// Whether both peaks are inside the limits (always, while they are off).
bool withinLimits(const LevelSetting& level, const OutputLimits& limits);

// Which part of a setting a limit changed.
enum class LimitCut { None, Amplitude, Offset, Both };

struct LimitedLevel {
  LevelSetting level;
  LimitCut cut = LimitCut::None;
  // The limit that acted, as the user set it: "high limit +3.30 V", "low limit -1.00 V".
  std::string limit;
};

// The nearest setting to wanted inside the limits. previous is what the generator holds: when
// only the offset changed, the offset is moved as far as the amplitude lets it; otherwise the
// offset stays where it was asked to be (moved inside the limits by the least room when it is
// beyond them) and the amplitude is cut, to 10 mV steps. Unchanged while the limits are off or
// the setting is inside them.
LimitedLevel limitLevel(const LevelSetting& wanted, const LevelSetting& previous,
                        const OutputLimits& limits);

// "+3.30 V", "-1.00 V": a limit as the user reads it.
std::string limitVoltsText(double volts);

}  // namespace fgx01
