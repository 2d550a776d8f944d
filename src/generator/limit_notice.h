#pragma once

#include <string>

#include "generator/output_limits.h"

namespace fgx01 {

// What the status place says when a limit cut a setting, with the values the generator now holds
// and the limit that acted: "Output limit: amplitude cut to 2.00 Vpp by the low limit -1.00 V",
// "Output limit: offset moved to 0.79 V by the high limit +3.30 V", or both parts joined by
// "and". Empty when nothing was cut.
std::string limitNotice(const LimitedLevel& limited);

}  // namespace fgx01
