/*
 * Turns a parsed numeric parameter into the number a setting takes, judged against the caller's
 * Bounds. limitedValue() cuts a number to the nearer limit, while strictValue() first refuses what
 * lies outside and leaves the rest to limitedValue(). An empty result from either comes with its
 * error already queued in the Status passed in.
 */
#include "scpi_protocol/scpi_limits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/number_format.h"
#include "scpi_protocol/scpi_errors.h"

namespace fgx01::scpi {

std::optional<double> namedNumber(const Value& value, const Bounds& bounds) {
  switch (value.kind) {
    case Value::Kind::Minimum:
      return bounds.minimum;
    case Value::Kind::Maximum:
      return bounds.maximum;
    case Value::Kind::Default:
      // The default goes through the limits too: 0 with limits 0.2 to 10 gives 0.2. std::clamp
      // needs minimum <= maximum.
      return std::clamp(bounds.byDefault, bounds.minimum, bounds.maximum);
    default:
      return std::nullopt;
  }
}

Error limitedTo(double limited, std::string_view unit) {
  // A point, never a comma: clients split replies on commas.
  return errors::kDataOutOfRange.entry("limited to " + generalFormat(limited, '.') + " " +
                                       std::string(unit));
}

std::optional<double> limitedValue(const Value& value, const Bounds& bounds, Status& status) {
  if (const std::optional<double> named = namedNumber(value, bounds)) return named;
  if (value.kind != Value::Kind::Number) {
    status.pushError(errors::kDataTypeError.entry());
    return std::nullopt;
  }
  // Tested before the clamp, since infinity would be cut to a limit and NaN would pass through it
  // unchanged.
  if (!std::isfinite(value.number)) {
    status.pushError(errors::kDataOutOfRange.entry());
    return std::nullopt;
  }
  const double limited = std::clamp(value.number, bounds.minimum, bounds.maximum);
  if (limited != value.number) status.pushError(limitedTo(limited, bounds.unit));
  return limited;
}

std::optional<double> strictValue(const Value& value, const Bounds& bounds, Status& status) {
  // With 0.2 to 10, 12 is refused here and 10 itself is taken.
  if (value.kind == Value::Kind::Number && std::isfinite(value.number) &&
      (value.number < bounds.minimum || value.number > bounds.maximum)) {
    status.pushError(errors::kDataOutOfRange.entry(
        "beyond the generator's range " + generalFormat(bounds.minimum, '.') + " to " +
        generalFormat(bounds.maximum, '.') + " " + std::string(bounds.unit)));
    return std::nullopt;
  }
  return limitedValue(value, bounds, status);
}

}  // namespace fgx01::scpi
