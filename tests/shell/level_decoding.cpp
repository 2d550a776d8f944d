/*
 * Turns a level packet back into the set values that could have made it and holds these against
 * the output limits. The amplitude is found by bisection over amplitudeByte(), the offset by
 * trying all 256 codes; limitBreach() is content when one of the codes found keeps both peaks
 * inside.
 */
#include "level_decoding.h"

#include <cstdio>

#include "generator/level_calibration.h"
#include "generator/readout_texts.h"

namespace fgx01 {

namespace {

constexpr std::size_t kOffsetByteAt = 4;
constexpr std::size_t kAmplitudeByteAt = 5;
constexpr std::size_t kWaveformByteAt = 9;
// Far above any amplitude a way in lets through, whatever the gain.
constexpr double kAmplitudeSearchTop = 20;
// 20 V halved 60 times is under 2e-17 V, far finer than one byte step.
constexpr int kBisections = 60;
// Peaks are sums of rounded values, as where the limits are applied.
constexpr double kPeakTolerance = 1e-9;

double leastAmplitudeFor(GeneratorState state, std::uint8_t byte) {
  const auto byteAt = [&state](double amplitude) {
    state.amplitudeSetting = amplitude;
    return amplitudeByte(state);
  };
  double below = 0;
  double atOrAbove = kAmplitudeSearchTop;
  // Byte 0 ends here with amplitude 0, as no amplitude gives less.
  if (byteAt(below) >= byte) return below;
  if (byteAt(atOrAbove) < byte) return atOrAbove;
  // Here below gives too small a byte and atOrAbove one that reaches it; each halving keeps this.
  for (int i = 0; i < kBisections; ++i) {
    const double middle = (below + atOrAbove) / 2;
    (byteAt(middle) >= byte ? atOrAbove : below) = middle;
  }
  return below;
}

}  // namespace

DecodedLevel decodeLevel(const std::vector<std::uint8_t>& bytes, GeneratorState context) {
  DecodedLevel level;
  // The packet carries the waveform, so it replaces the context's. at() throws when the packet is
  // too short.
  context.waveformKind = static_cast<WaveformKind>(bytes.at(kWaveformByteAt));
  level.leastAmplitude = leastAmplitudeFor(context, bytes.at(kAmplitudeByteAt));
  for (int code = 0; code <= 255; ++code) {
    const auto candidate = static_cast<std::uint8_t>(code);
    if (calibratedOffsetByte(candidate, context.trims.Offset) == bytes.at(kOffsetByteAt)) {
      level.offsetCodes.push_back(candidate);
    }
  }
  return level;
}

std::string limitBreach(const DecodedLevel& level, const OutputLimits& limits) {
  if (!limits.enabled) return {};
  const double half = level.leastAmplitude / 2;
  for (std::uint8_t code : level.offsetCodes) {
    const double offset = static_cast<double>(offsetVolts(code));
    if (offset + half <= limits.high + kPeakTolerance &&
        offset - half >= limits.low - kPeakTolerance) {
      return {};
    }
  }
  if (level.offsetCodes.empty()) return "no offset code gives its offset byte";
  // The codes were collected in rising order, so the message names the lowest.
  const double offset = static_cast<double>(offsetVolts(level.offsetCodes.front()));
  char text[200];
  std::snprintf(text, sizeof text,
                "at least %.4f Vpp around %.4f V (offset code %d): peaks %+.4f V and %+.4f V, "
                "limits %s and %s",
                level.leastAmplitude, offset, level.offsetCodes.front(), offset + half,
                offset - half, limitVoltsText(limits.low).c_str(),
                limitVoltsText(limits.high).c_str());
  return text;
}

}  // namespace fgx01
