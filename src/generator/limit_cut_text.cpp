#include "generator/limit_cut_text.h"

#include <cstdio>

#include "generator/readout_texts.h"

namespace fgx01 {

namespace {

std::string amplitudeText(double volts) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f Vpp", volts);
  return text;
}

}  // namespace

std::string limitCutText(const LimitedLevel& limited) {
  const std::string amplitude = "amplitude cut to " + amplitudeText(limited.level.amplitude);
  const std::string offset =
      "offset moved to " +
      limitVoltsText(static_cast<double>(offsetVolts(limited.level.offsetCode)));
  const std::string by = " by the " + limited.limit;
  switch (limited.cut) {
    case LimitCut::Amplitude:
      return amplitude + by;
    case LimitCut::Offset:
      return offset + by;
    case LimitCut::Both:
      return offset + " and " + amplitude + by;
    default:
      return {};
  }
}

std::string limitRefusalText(const LimitedLevel& limited) {
  if (limited.cut == LimitCut::None) return {};
  return "beyond the " + limited.limit;
}

}  // namespace fgx01
