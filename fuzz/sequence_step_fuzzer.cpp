// Any bytes as Wave Sequence text: the first byte chooses whether the rest is read one byte per
// character (so TABs, digits and commas are met often) or as UTF-16 code unit pairs; the text is
// read as one line and, split at line feeds, as a table of lines. Besides crashes and undefined
// behaviour, every result must keep the cuts and every played value its limits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "generator/generator_limits.h"
#include "waveforms/sequence_step.h"

using namespace fgx01;

namespace {

void require(bool condition, const char* what) {
  // Aborting is what makes the fuzzer report the input as a crash; the text names the rule that
  // was broken.
  if (condition) return;
  std::fprintf(stderr, "sequence_step_fuzzer: %s\n", what);
  std::abort();
}

void checkPlayed(const StepValues& values) {
  require(std::isfinite(values.frequency) && std::isfinite(values.offset) &&
              std::isfinite(values.voltage) && std::isfinite(values.time),
          "a value read is not finite");
  // A faster square must have been classified as SquareTooFast by readStepLine and so never reach
  // this function.
  require(!(values.functionCode == 2 && values.frequency > kSquareMaximumHz),
          "a square step above 100 kHz is played");
  const int played = playedWaveformCode(values.functionCode);
  require(played >= 1 && played <= 3, "played waveform outside 1..3");

  const ClampedStep clamped = clampStepValues(values);
  // A NaN fails these range checks too, since every comparison with it is false.
  require(clamped.frequency >= 1 && clamped.frequency <= 1000000, "frequency outside 1..1e6");
  require(clamped.offset >= -2.5L && clamped.offset <= 2.5L, "offset outside -2.5..2.5");
  // The bound is 0.1L because, where long double is wider, the double 0.1 is slightly larger and
  // would reject a voltage clamped to exactly 0.1L.
  require(clamped.voltage >= 0.1L && clamped.voltage <= 10, "voltage outside 0.1..10");
  for (int range = 1; range <= 8; ++range) {
    const long double unit = frequencyInRangeUnit(clamped.frequency, range);
    require(unit > 0 && std::isfinite(unit), "frequency in a range unit not positive and finite");
  }
  // Takes the frequency as read, not the clamped one; having no range code is an accepted result.
  const auto range = rangeCodeForStepFrequency(values.frequency);
  require(!range || (*range >= 1 && *range <= 8), "range code outside 1..8");
  require(std::isfinite(storedFrequencySetting(values.frequency)), "stored frequency not finite");

  const auto interval = stepIntervalMs(values.time);
  // The equality works both ways: a time of 0 or below must give no interval, and a positive one
  // must give one, though it may be 0 ms.
  require(interval.has_value() == (values.time > 0), "interval for a time that is not positive");
  require(!interval || *interval >= 0, "negative interval");
  const int countdown = stepCountdown(values.time);
  // A countdown of 0 passes for any time; only a sign opposite to that of the time fails.
  require(!(values.time > 0 && countdown < 0) && !(values.time < 0 && countdown > 0),
          "countdown of the wrong sign");
}

void checkLine(std::u16string_view line) {
  const std::u16string_view cut = cutStepLine(line);
  // The cut must be a prefix of the line, not merely short enough.
  require(cut.size() <= kStepLineCut && cut == line.substr(0, cut.size()), "line cut");
  const StepLine step = readStepLine(line);
  // The end of the list is decided by the length after the cut, and the check holds in both
  // directions.
  require((step.kind == StepLineKind::EndOfList) == (cut.size() < kShortestStepLine),
          "end of list does not match the line length");
  if (step.kind == StepLineKind::EndOfList || step.kind == StepLineKind::MissingSeparator) return;
  for (const std::u16string& field : step.fields) {
    require(field.size() <= kStepFieldCut, "field longer than its cut");
  }
  if (step.kind == StepLineKind::SquareTooFast) {
    require(step.values.functionCode == 2 && step.values.frequency > kSquareMaximumHz,
            "square warning without a fast square");
  }
  if (step.kind == StepLineKind::Step) checkPlayed(step.values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Only the lowest bit of the first byte counts; that byte never becomes part of the text.
  const bool pairs = (data[0] & 1) != 0;
  std::u16string text;
  if (pairs) {
    for (std::size_t i = 1; i + 1 < size; i += 2) {
      // The low byte comes first: 0x31 0x00 gives the character "1". An odd byte at the end is
      // dropped, and unpaired surrogates can occur.
      text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    for (std::size_t i = 1; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
  }

  checkLine(text);
  std::u16string_view rest(text);
  for (;;) {
    const std::size_t end = rest.find(u'\n');
    // Without a further line feed, end is npos and substr yields the whole rest. A text ending in
    // a line feed gives one more, empty line: "a\n" checks "a" and then "".
    checkLine(rest.substr(0, end));
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
