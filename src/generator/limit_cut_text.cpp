/*
 * Puts the result of applying the output limits into words: what was changed, the same with a
 * prefix, or why a setting is refused. The cut kind picks the phrases, and LimitCut::None gives
 * empty text throughout.
 */
#include "generator/limit_cut_text.h"

#include "core/number_format.h"
#include "generator/readout_texts.h"

namespace fgx01 {

namespace {

std::string amplitudeText(double volts) {
  return fixedPoint(volts, 2) + " Vpp";
}

}  // namespace

std::string limitCutText(const LimitedLevel& limited) {
  const std::string amplitude = "amplitude cut to " + amplitudeText(limited.level.amplitude);
  // Unlike the amplitude, the offset carries an explicit sign: code 152 is 25 x 2.5 / 127 = 0.492,
  // so "+0.49 V".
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
      return amplitude + " and " + offset + by;
    // LimitCut::None ends here; limitNotice relies on the empty text to leave out its prefix.
    default:
      return {};
  }
}

std::string limitNotice(const LimitedLevel& limited) {
  const std::string cut = limitCutText(limited);
  return cut.empty() ? cut : "Output limit: " + cut;
}

std::string limitRefusalText(const LimitedLevel& limited) {
  if (limited.cut == LimitCut::None) return {};
  return "beyond the " + limited.limit;
}

}  // namespace fgx01
