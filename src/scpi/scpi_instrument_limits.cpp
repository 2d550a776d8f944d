#include <algorithm>
#include <cmath>

#include "engine/tform1_fgen.h"
#include "generator/limit_cut_text.h"
#include "generator/readout_texts.h"
#include "scpi/scpi_instrument.h"
#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_limits.h"
#include "scpi_protocol/scpi_numbers.h"
#include "shell/tform1.h"

namespace fgx01 {

namespace {

constexpr int kLimitDecimals = 4;

// MIN, MAX and DEF of the limits: the farthest each may go while some setting still fits (the
// least amplitude around the farthest offset), and the generator's reach.
constexpr double kLimitFit =
    static_cast<double>(kOffsetFullScaleVolts) - kLimitSpanMinimumVolts / 2;
constexpr scpi::Bounds kHighLimitBounds{-kLimitFit, kOutputReachVolts, kOutputReachVolts, "V"};
constexpr scpi::Bounds kLowLimitBounds{-kOutputReachVolts, kLimitFit, -kOutputReachVolts, "V"};

// A reason for the error queue, whose texts hold neither commas nor double quotes.
std::string queueableReason(std::string reason) {
  std::replace(reason.begin(), reason.end(), ',', ';');
  std::replace(reason.begin(), reason.end(), '"', '\'');
  return reason;
}

LevelSetting levelSettingOf(double amplitude, double offsetVolts) {
  return {amplitude, offsetCodeFromVolts(offsetVolts)};
}

}  // namespace

std::optional<std::string> ScpiInstrument::runOutputLimits(const scpi::Unit& unit,
                                                           scpi::Status& status) {
  OutputLimits limits = panel_.outputLimits();
  switch (unit.command) {
    case scpi::Command::VoltageLimitHigh:
    case scpi::Command::VoltageLimitLow: {
      const bool high = unit.command == scpi::Command::VoltageLimitHigh;
      const scpi::Bounds& bounds = high ? kHighLimitBounds : kLowLimitBounds;
      double& limit = high ? limits.high : limits.low;
      if (unit.query) {
        const double volts =
            unit.values.empty() ? limit : *scpi::namedNumber(unit.values[0], bounds);
        return scpi::nr3(volts, kLimitDecimals);
      }
      limit = scpi::namedNumber(unit.values[0], bounds).value_or(unit.values[0].number);
      // Beyond what the generator reaches the number itself is out of range; within it a refusal
      // is a conflict with the other limit.
      if (std::fabs(limit) > kOutputReachVolts) {
        status.pushError(scpi::errors::kDataOutOfRange.entry(
            queueableReason(checkLimits(limits.low, limits.high).reason())));
        return std::nullopt;
      }
      break;
    }
    case scpi::Command::VoltageLimitState:
      if (unit.query) return limits.enabled ? "1" : "0";
      limits.enabled = unit.values[0].boolean;
      break;
    default:
      if (unit.query) return limits.strict ? "1" : "0";
      limits.strict = unit.values[0].boolean;
      break;
  }
  changeLimits(limits, status);
  return std::nullopt;
}

// Limits that contradict each other change nothing. Others hold at once; when they cannot be
// stored for the next run, that is an error of its own, after the cut they made.
void ScpiInstrument::changeLimits(const OutputLimits& limits, scpi::Status& status) {
  if (const Result<void> usable = checkLimits(limits.low, limits.high); !usable) {
    status.pushError(scpi::errors::kSettingsConflict.entry(queueableReason(usable.reason())));
    return;
  }
  const std::uint64_t cutsBefore = cutsSoFar();
  const Result<void> changed = panel_.setOutputLimits(limits);
  reportCut(cutsBefore, status);
  if (!changed) {
    status.pushError(scpi::errors::kExecutionError.entry(queueableReason(changed.reason())));
  }
}

bool ScpiInstrument::strict() const {
  return panel_.outputLimits().strict;
}

std::optional<double> ScpiInstrument::levelValue(const scpi::Value& value, const Bounds& bounds,
                                                 scpi::Status& status) const {
  return strict() ? scpi::strictValue(value, bounds, status)
                  : scpi::limitedValue(value, bounds, status);
}

bool ScpiInstrument::levelsAllowed(const Levels& levels, scpi::Status& status) const {
  if (!strict()) return true;
  const std::string refusal = limitRefusalText(
      panel_.engine().commands().previewLimits(levelSettingOf(levels.amplitude, levels.offset)));
  if (refusal.empty()) return true;
  status.pushError(scpi::errors::kDataOutOfRange.entry(refusal));
  return false;
}

std::uint64_t ScpiInstrument::cutsSoFar() const {
  return panel_.engine().commands().limitCuts();
}

void ScpiInstrument::reportCut(std::uint64_t cutsBefore, scpi::Status& status) const {
  const GeneratorCommands& commands = panel_.engine().commands();
  if (commands.limitCuts() == cutsBefore) return;
  status.pushError(scpi::errors::kDataOutOfRange.entry(limitCutText(commands.lastCut())));
}

}  // namespace fgx01
