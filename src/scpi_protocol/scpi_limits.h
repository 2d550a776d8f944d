#pragma once

#include <optional>
#include <string_view>

#include "scpi_protocol/scpi_command.h"
#include "scpi_protocol/scpi_status.h"

namespace fgx01::scpi {

// What a numeric parameter takes: its limits, its DEFault and the unit its error texts name.
struct Bounds {
  double minimum;
  double maximum;
  double byDefault = 0;
  const char* unit = "";
};

// The number MINimum, MAXimum or DEFault stands for, DEFault kept within the limits; nullopt for
// a number or any other value.
std::optional<double> namedNumber(const Value& value, const Bounds& bounds);

// -222 for a number that was taken at `limited` instead: "Data out of range - limited to 10 Vpp".
Error limitedTo(double limited, std::string_view unit);

// A numeric setting's number: MIN, MAX and DEF as namedNumber() reads them, a number outside the
// limits taken at the nearer one with limitedTo() queued. Nullopt, with its error queued, for a
// value that is no number (-104) or not finite (-222).
std::optional<double> limitedValue(const Value& value, const Bounds& bounds, Status& status);

// A numeric setting's number for a client that asked for refusals rather than cuts: as
// limitedValue() takes it, except that a number outside the limits is refused with -222 naming
// them ("beyond the generator's range 0.2 to 10 Vpp"), nothing taken.
std::optional<double> strictValue(const Value& value, const Bounds& bounds, Status& status);

}  // namespace fgx01::scpi
