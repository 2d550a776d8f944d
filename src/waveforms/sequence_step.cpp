/*
 * Turns one line of sequence text into checked numbers and derives from them what a step needs.
 * readStepLine() cuts the line, tests its length, splits it into fields and converts these in
 * order, stopping at the first problem and giving its kind. The functions after it are independent
 * of each other and hold no state: they choose the waveform and range, limit the values and work
 * out the times. Numbers stay in long double until a result needs a narrower type, and are held
 * within that type before the cast.
 */
#include "waveforms/sequence_step.h"

#include <climits>
#include <limits>

#include "core/nearest.h"
#include "core/number_text.h"
#include "generator/generator_limits.h"

namespace fgx01 {

namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kBlank = u' ';

std::u16string cutField(std::u16string_view text) {
  return std::u16string(text.substr(0, kStepFieldCut));
}

// Blanks are taken from anywhere in the field, not just its start: "1 000" becomes "1000". A sixth
// blank stays.
void removeFirstBlanks(std::u16string& field) {
  std::size_t removed = 0;
  std::size_t i = 0;
  while (i < field.size() && removed < kRemovedBlanks) {
    if (field[i] == kBlank) {
      // The next character moves into position i, so i must not advance here.
      field.erase(i, 1);
      ++removed;
    } else {
      ++i;
    }
  }
}

// Range codes by lower bound in hertz, highest first; 0.5 .. 1 Hz keeps the range.
struct RangeBound {
  long double lowest;
  int rangeCode;
};
// Searched from the top, so the order matters: 2500 fails 100000 and 10000 and stops at 1000,
// which gives code 6.
constexpr RangeBound kRangeBounds[] = {
    {100000, 8}, {10000, 7}, {1000, 6}, {100, 5}, {10, 4}, {1, 3},
};
constexpr long double kKeepRangeFrom = 0.5L;
constexpr long double kSecondLowestRangeFrom = 0.05L;

}  // namespace

std::u16string_view cutStepLine(std::u16string_view line) {
  return line.substr(0, kStepLineCut);
}

std::optional<StepFields> splitStepLine(std::u16string_view line) {
  std::u16string text(line);
  std::size_t replaced = 0;
  // The count runs over the whole line, not per field, so commas in early fields use it up for
  // later ones.
  for (char16_t& c : text) {
    if (replaced == kReplacedCommas) break;
    if (c == u',') {
      c = u'.';
      ++replaced;
    }
  }

  StepFields fields;
  std::u16string_view rest(text);
  // Four rounds, each taking the text before a TAB and then dropping that TAB; what is left is the
  // time field.
  for (std::size_t i = 0; i + 1 < kStepFieldCount; ++i) {
    const std::size_t tab = rest.find(kTab);
    if (tab == std::u16string_view::npos) return std::nullopt;
    fields[i] = cutField(rest.substr(0, tab));
    rest.remove_prefix(tab + 1);
  }
  // A row marked with a 4 in its function field may carry text after its time.
  if (fields[0].find(u'4') != std::u16string::npos) {
    if (const std::size_t tab = rest.find(kTab); tab != std::u16string_view::npos) {
      rest = rest.substr(0, tab);
    }
  }
  fields[kStepFieldCount - 1] = cutField(rest);
  // Blanks go after the cut, so they count towards the field's 20 characters.
  for (std::u16string& field : fields) removeFirstBlanks(field);
  return fields;
}

std::optional<long double> readStepNumber(std::u16string_view field) {
  std::string ascii;
  ascii.reserve(field.size());
  for (const char16_t c : field) {
    // Nothing outside ASCII belongs to a number.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  return readNumberText(ascii);
}

StepLine convertStepFields(const StepFields& fields) {
  StepLine step;
  step.fields = fields;
  // Each early return below keeps this kind; Step is set once all five numbers have been read.
  step.kind = StepLineKind::NotANumber;

  const auto function = readStepNumber(fields[0]);
  if (!function) return step;
  // Clamping comes before the cast because converting a value outside int is undefined. A function
  // of 2.5 rounds to 2 and is treated as square.
  step.values.functionCode = static_cast<int>(nearestClamped(*function, INT_MIN, INT_MAX));

  const auto frequency = readStepNumber(fields[1]);
  if (!frequency) return step;
  step.values.frequency = *frequency;
  // Tested before the later fields are read, so a square that is too fast is reported even if its
  // offset is not a number.
  if (step.values.functionCode == 2 && *frequency > kSquareMaximumHz) {
    step.kind = StepLineKind::SquareTooFast;
    return step;
  }

  const auto offset = readStepNumber(fields[2]);
  if (!offset) return step;
  step.values.offset = *offset;
  const auto voltage = readStepNumber(fields[3]);
  if (!voltage) return step;
  step.values.voltage = *voltage;
  const auto time = readStepNumber(fields[4]);
  if (!time) return step;
  step.values.time = *time;

  step.kind = StepLineKind::Step;
  return step;
}

StepLine readStepLine(std::u16string_view line) {
  const std::u16string_view cut = cutStepLine(line);
  // Nine characters are five fields of one character and four TABs. Length is tested first, so a
  // shorter line ends the list even when TABs are missing.
  if (cut.size() < kShortestStepLine) return StepLine{};
  const auto fields = splitStepLine(cut);
  if (!fields) {
    StepLine missing;
    missing.kind = StepLineKind::MissingSeparator;
    return missing;
  }
  return convertStepFields(*fields);
}

bool isBasicWaveformCode(int functionCode) {
  return functionCode >= 1 && functionCode <= 3;
}

int playedWaveformCode(int functionCode) {
  return isBasicWaveformCode(functionCode) ? functionCode : 1;
}

std::optional<int> rangeCodeForStepFrequency(long double hertz) {
  for (const RangeBound& bound : kRangeBounds) {
    if (hertz >= bound.lowest) return bound.rangeCode;
  }
  // For example 0.7 keeps the range, 0.2 gives 2, and 0.01, zero or a negative value gives 1.
  if (hertz >= kKeepRangeFrom) return std::nullopt;
  return hertz >= kSecondLowestRangeFrom ? 2 : 1;
}

double storedFrequencySetting(long double hertz) {
  constexpr long double kLargest = std::numeric_limits<double>::max();
  // Where long double has the wider range, 1e400 would not fit a double; it becomes about 1.8e308.
  if (hertz > kLargest) return std::numeric_limits<double>::max();
  if (hertz < -kLargest) return -std::numeric_limits<double>::max();
  return static_cast<double>(hertz);
}

ClampedStep clampStepValues(const StepValues& values) {
  ClampedStep clamped{values.frequency, values.offset, values.voltage};
  if (clamped.frequency > kFrequencyMaximumHz) clamped.frequency = kFrequencyMaximumHz;
  if (clamped.frequency < kSequenceFrequencyMinimumHz)
    clamped.frequency = kSequenceFrequencyMinimumHz;
  if (clamped.offset < -kOffsetFullScaleVolts) clamped.offset = -kOffsetFullScaleVolts;
  if (clamped.offset > kOffsetFullScaleVolts) clamped.offset = kOffsetFullScaleVolts;
  if (clamped.voltage > kSequenceAmplitudeMaximum) clamped.voltage = kSequenceAmplitudeMaximum;
  if (clamped.voltage < kSequenceAmplitudeMinimum) clamped.voltage = kSequenceAmplitudeMinimum;
  return clamped;
}

std::optional<int> stepIntervalMs(long double time) {
  // Written as a negation so that NaN is turned away too.
  if (!(time > 0)) return std::nullopt;
  // Time is in seconds here: 2.5 gives 2500. A tiny positive time such as 0.0004 rounds to 0 ms.
  return static_cast<int>(nearestClamped(1000 * time, 0, INT_MAX));
}

int stepCountdown(long double time) {
  return static_cast<int>(nearestClamped(time, INT_MIN, INT_MAX));
}

}  // namespace fgx01
