#include "generator/output_limits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/number_format.h"
#include "generator/generator_limits.h"
#include "generator/readout_texts.h"

namespace fgx01 {

namespace {

constexpr double kOffsetStepVolts =
    static_cast<double>(kOffsetFullScaleVolts) / kOffsetCodeFullScaleSteps;
// Peaks are sums of rounded values: this much beyond a limit still counts as on it.
constexpr double kTolerance = 1e-9;

// The offset codes whose volts lie in [from, to], nearest to code; none when the span holds none.
std::optional<std::uint8_t> nearestCodeWithin(std::uint8_t code, double from, double to) {
  const double lowest = std::ceil(from / kOffsetStepVolts - kTolerance) + kOffsetCodeZeroVolts;
  const double highest = std::floor(to / kOffsetStepVolts + kTolerance) + kOffsetCodeZeroVolts;
  const double first = std::max(lowest, 0.0);
  const double last = std::min(highest, 2.0 * kOffsetCodeFullScaleSteps);
  if (first > last) return std::nullopt;
  return static_cast<std::uint8_t>(std::clamp<double>(code, first, last));
}

double offsetOf(const LevelSetting& level) {
  return static_cast<double>(offsetVolts(level.offsetCode));
}

std::string limitName(bool high, const OutputLimits& limits) {
  return std::string(high ? "high limit " : "low limit ") +
         limitVoltsText(high ? limits.high : limits.low);
}

}  // namespace

// Written without the process locale: the window's application sets it from the environment.
std::string limitVoltsText(double volts) {
  const std::string digits = fixedPoint(volts, 2);
  return (digits.front() == '-' ? digits : "+" + digits) + " V";
}

Result<void> checkLimits(double low, double high) {
  if (!std::isfinite(low) || !std::isfinite(high)) return Failure{"a limit is not a number"};
  if (high > kOutputReachVolts || low < -kOutputReachVolts) {
    return Failure{"the limits lie between " + limitVoltsText(-kOutputReachVolts) + " and " +
                   limitVoltsText(kOutputReachVolts)};
  }
  // Some setting must fit: the least amplitude around an offset the generator makes.
  const double reach = static_cast<double>(kOffsetFullScaleVolts) - kLimitSpanMinimumVolts / 2;
  if (low > reach + kTolerance) {
    return Failure{"the low limit must be at most " + limitVoltsText(reach) +
                   ": the offset goes no higher than " +
                   limitVoltsText(static_cast<double>(kOffsetFullScaleVolts))};
  }
  if (high < -reach - kTolerance) {
    return Failure{"the high limit must be at least " + limitVoltsText(-reach) +
                   ": the offset goes no lower than " +
                   limitVoltsText(-static_cast<double>(kOffsetFullScaleVolts))};
  }
  if (high - low < kLimitSpanMinimumVolts - kTolerance) {
    return Failure{"the high limit must be at least " + fixedPoint(kLimitSpanMinimumVolts, 1) +
                   " V above the low limit"};
  }
  return {};
}

double highPeak(const LevelSetting& level) {
  return offsetOf(level) + level.amplitude / 2;
}

double lowPeak(const LevelSetting& level) {
  return offsetOf(level) - level.amplitude / 2;
}

bool withinLimits(const LevelSetting& level, const OutputLimits& limits) {
  if (!limits.enabled) return true;
  return highPeak(level) <= limits.high + kTolerance && lowPeak(level) >= limits.low - kTolerance;
}

LimitedLevel limitLevel(const LevelSetting& wanted, const LevelSetting& previous,
                        const OutputLimits& limits) {
  LimitedLevel result{wanted, LimitCut::None, {}};
  if (withinLimits(wanted, limits)) return result;
  const bool highActs = highPeak(wanted) > limits.high + kTolerance;
  result.limit = limitName(highActs, limits);

  const bool offsetOnly =
      wanted.amplitude == previous.amplitude && wanted.offsetCode != previous.offsetCode;
  if (offsetOnly) {
    const std::optional<std::uint8_t> code = nearestCodeWithin(
        wanted.offsetCode, limits.low + wanted.amplitude / 2, limits.high - wanted.amplitude / 2);
    if (code) {
      result.level.offsetCode = *code;
      result.cut = LimitCut::Offset;
      return result;
    }
  }
  // The offset may stay where it is asked to be as long as the least amplitude fits around it.
  const double half = kLimitSpanMinimumVolts / 2;
  const std::optional<std::uint8_t> code =
      nearestCodeWithin(wanted.offsetCode, limits.low + half, limits.high - half);
  // Limits closer than an offset step to the least room may hold no code there: the code nearest
  // their middle then, with the amplitude that fits around it.
  result.level.offsetCode = code.value_or(static_cast<std::uint8_t>(std::clamp<long>(
      std::lround((limits.high + limits.low) / 2 / kOffsetStepVolts) + kOffsetCodeZeroVolts, 0,
      2 * kOffsetCodeFullScaleSteps)));
  const double offset = offsetOf(result.level);
  const double room = 2 * std::min(limits.high - offset, offset - limits.low);
  result.level.amplitude =
      std::min(wanted.amplitude, std::max(0.0, std::floor(room * 100 + kTolerance) / 100));
  const bool offsetMoved = result.level.offsetCode != wanted.offsetCode;
  const bool amplitudeCut = result.level.amplitude != wanted.amplitude;
  result.cut = offsetMoved && amplitudeCut ? LimitCut::Both
               : offsetMoved               ? LimitCut::Offset
                                           : LimitCut::Amplitude;
  return result;
}

}  // namespace fgx01
