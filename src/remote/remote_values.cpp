/*
 * Turns raw slot values from a remote client into settings the generator can hold, and packed
 * slots into names. For waveform commands the hertz take two paths that meet in heldInRange(): the
 * raw value picks the range code, while the limited value becomes the setting inside that range.
 * Names arrive through a slot reader, so one packing loop serves both kinds. Nothing is stored
 * between calls.
 */
#include "remote/remote_values.h"

#include <algorithm>
#include <cmath>

#include "generator/frequency_range.h"
#include "generator/generator_limits.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"

namespace fgx01 {

int remoteFunction(std::int32_t slot) {
  if (slot > 4) return 5;
  if (slot < 0) return 1;
  return slot;
}

double limitRemoteFrequency(double hertz) {
  if (hertz > kFrequencyMaximumHz) hertz = static_cast<double>(kFrequencyMaximumHz);
  // The cap has to come first: 2000000 is cut to 1000000 and then becomes 1000. A quotient is at
  // least 5, so the millihertz step below leaves it alone.
  if (hertz >= kRemoteKilohertzFromHz) hertz = hertz / 1000;
  if (hertz < kRemoteMillihertzBelowHz) hertz = hertz * 1000;
  if (hertz < kRemoteFrequencyMinimumHz) hertz = kRemoteFrequencyMinimumHz;
  return hertz;
}

double limitRemoteOffset(double volts) {
  constexpr auto kLimit = static_cast<double>(kOffsetFullScaleVolts);
  return std::clamp(volts, -kLimit, kLimit);
}

double limitRemoteAmplitude(double volts) {
  if (volts > kRemoteAmplitudeMaximum) return kRemoteAmplitudeMaximum;
  if (volts < kRemoteAmplitudeMinimum) return kRemoteAmplitudeMinimum;
  return volts;
}

int remoteRangeCode(double hertz) {
  if (hertz >= 50000) return 8;
  if (hertz >= 5000) return 7;
  if (hertz >= 500) return 6;
  if (hertz >= 50) return 5;
  if (hertz >= 5) return 4;
  if (hertz >= 0.5) return 3;
  if (hertz >= 0.05) return 2;
  return 1;
}

namespace {

// The hertz a range sets for a limited value, as set_fg holds it inside the range.
double heldInRange(int code, double setting) {
  const FrequencyRange& range = *frequencyRange(code);
  // The negated test also catches NaN, which fails every comparison and would otherwise pass
  // through as the setting.
  if (!(setting >= range.minimum)) setting = range.minimum;
  if (setting > range.maximum) setting = range.maximum;
  return static_cast<double>(frequencyInHertz(code, setting));
}

bool sameFrequency(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// A name packed one byte to a slot (the slot's low byte) from slot first on.
std::string packedName(const std::function<std::int32_t(std::size_t)>& slot, std::size_t first,
                       std::int32_t length) {
  std::string name;
  for (std::int32_t i = 0; i < length; ++i) {
    name.push_back(static_cast<char>(slot(first + static_cast<std::size_t>(i)) & 0xFF));
  }
  return name;
}

}  // namespace

double remoteWaveformFrequency(int function, double hertz) {
  // The range comes from the unlimited hertz: 7000 picks code 7, its limited value 7 is raised to
  // that range's minimum, and the result is 10000 Hz.
  const double set = heldInRange(remoteRangeCode(hertz), limitRemoteFrequency(hertz));
  constexpr auto kHighestSquare = static_cast<double>(kSquareMaximumHz);
  if (function == 2 && set > kHighestSquare) return kHighestSquare;
  return set;
}

bool remoteDirectFrequencyReachable(double hertz) {
  for (int code = kLowestRangeCode; code <= kHighestRangeCode; ++code) {
    if (sameFrequency(heldInRange(code, limitRemoteFrequency(hertz)), hertz)) return true;
  }
  return false;
}

std::string remoteLibraryFileName(const SharedBlock& block) {
  // Every get() locks the block's mutex, so accesses running inside batch() must use the other
  // overload with Slots::get().
  return remoteLibraryFileName([&block](std::size_t slot) { return block.get(slot); });
}

std::string remoteLibraryFileName(const std::function<std::int32_t(std::size_t)>& slot) {
  // Only the upper end is cut here; a negative length runs no loop pass and gives an empty name.
  const std::int32_t length = std::min(slot(remote_slots::kNameLength), remote_slots::kLongestName);
  return packedName(slot, remote_slots::kNameStart, length);
}

std::optional<std::string> remotePresetName(const SharedBlock& mailbox) {
  const std::int32_t length = mailbox.get(remote_slots::kPresetNameLength);
  if (length < 0 || length > remote_slots::kLongestPresetName) return std::nullopt;
  return packedName([&mailbox](std::size_t slot) { return mailbox.get(slot); },
                    remote_slots::kPresetNameStart, length);
}

}  // namespace fgx01
