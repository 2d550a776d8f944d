#pragma once

#include <string>

#include "generator/output_limits.h"

namespace fgx01 {

// What a limit did to a setting, in words for the user and for an SCPI client's error queue:
// "amplitude cut to 2.00 Vpp by the low limit -1.00 V", "offset moved to +0.49 V by the high limit
// +1.00 V", or both joined by "and"; empty when nothing was cut.
std::string limitCutText(const LimitedLevel& limited);

// What the status place says when a limit cut a setting: "Output limit: " and the cut's text;
// empty when nothing was cut.
std::string limitNotice(const LimitedLevel& limited);

// Why a strict way in refused a setting that a limit would cut: "beyond the high limit +3.30 V";
// empty when nothing would be cut.
std::string limitRefusalText(const LimitedLevel& limited);

}  // namespace fgx01
