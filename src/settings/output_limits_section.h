#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "generator/output_limits.h"

namespace fgx01 {

// The output limits in the settings file: section [OutputLimits], keys Enabled and Strict (0 or
// 1), High and Low (volts, a point as decimal separator).
inline constexpr const char* kOutputLimitsSection = "OutputLimits";

// The four values as the file holds them; nullopt where a key is missing.
struct OutputLimitsTexts {
  std::optional<std::string> enabled;
  std::optional<std::string> high;
  std::optional<std::string> low;
  std::optional<std::string> strict;
};

// The limits the values hold. A key that is missing takes its default (a file from before the
// limits holds none: off at +-7.5 V, strict off). A damaged section (a value that is no number or
// no 0/1, or limits that checkLimits() refuses) is a failure with the reason; the caller then
// takes the defaults and says why.
Result<OutputLimits> readOutputLimits(const OutputLimitsTexts& texts);

// The keys and values that store the limits, in the order they are written: volts with two
// decimals, whatever the process locale.
std::vector<std::pair<std::string, std::string>> outputLimitsEntries(const OutputLimits& limits);

}  // namespace fgx01
