/*
 * Builds the one-sentence notice for a limited setting from an amplitude phrase, an offset phrase
 * or both, then appends the limit that acted.
 */
#include "generator/limit_notice.h"

#include "core/number_format.h"
#include "generator/readout_texts.h"

namespace fgx01 {

namespace {

std::string amplitudePart(const LevelSetting& level) {
  return "amplitude cut to " + fixedPoint(level.amplitude, 2) + " Vpp";
}

std::string offsetPart(const LevelSetting& level) {
  // Positive volts get no plus sign here: code 167 is 40 x 2.5 / 127 = 0.787, so "0.79 V".
  return "offset moved to " + fixedPoint(offsetVolts(level.offsetCode), 2) + " V";
}

}  // namespace

std::string limitNotice(const LimitedLevel& limited) {
  std::string what;
  switch (limited.cut) {
    // Returns before the sentence is put together, because limitLevel leaves the limit's name
    // empty when nothing was cut.
    case LimitCut::None:
      return {};
    case LimitCut::Amplitude:
      what = amplitudePart(limited.level);
      break;
    case LimitCut::Offset:
      what = offsetPart(limited.level);
      break;
    case LimitCut::Both:
      what = amplitudePart(limited.level) + " and " + offsetPart(limited.level);
      break;
  }
  return "Output limit: " + what + " by the " + limited.limit;
}

}  // namespace fgx01
