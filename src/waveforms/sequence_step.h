#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generator/frequency_range.h"

namespace fgx01 {

// One line of the Wave Sequence text: Function, Freq., Offset, Voltage and Time separated by TAB
// characters. Text is handled in UTF-16 code units, the units of the window's text area, so that
// the character cuts count what the user sees and the field texts can be shown unchanged.

inline constexpr std::size_t kStepLineCut = 100;  // characters of a line that are read
inline constexpr std::size_t kStepFieldCut = 20;  // characters of a field that are read
inline constexpr std::size_t kShortestStepLine = 9;
inline constexpr std::size_t kStepFieldCount = 5;
inline constexpr std::size_t kReplacedCommas = 5;
inline constexpr std::size_t kRemovedBlanks = 5;

using StepFields = std::array<std::u16string, kStepFieldCount>;

enum class StepLineKind {
  Step,              // five numbers, to be played
  EndOfList,         // shorter than kShortestStepLine
  MissingSeparator,  // fewer than four TABs
  NotANumber,        // a field that is not a number
  SquareTooFast,     // function 2 above kSquareMaximumHz
};

// The numbers of a step as read, before any clamp.
struct StepValues {
  int functionCode = 0;  // the Function value rounded, ties to even
  long double frequency = 0;
  long double offset = 0;
  long double voltage = 0;
  long double time = 0;
};

struct StepLine {
  StepLineKind kind = StepLineKind::EndOfList;
  // The five field texts once the line could be split (every kind but EndOfList and
  // MissingSeparator); they are shown while the step is read.
  StepFields fields;
  // Meaningful for kind Step only.
  StepValues values;
};

// The first kStepLineCut characters of a line.
std::u16string_view cutStepLine(std::u16string_view line);

// Splits a line already cut to kStepLineCut characters: the first five "," become ".", the first
// four fields end at a TAB each (nullopt when one is missing), every field keeps its first
// kStepFieldCut characters, the time field is the rest of the line except that it ends at a TAB
// when the function field holds the digit 4, and each field loses its first five blanks.
std::optional<StepFields> splitStepLine(std::u16string_view line);

// Converts the fields in the order Function, Freq., Offset, Voltage, Time. The result's kind is
// Step, NotANumber (the first field that does not read) or SquareTooFast (checked right after
// Freq.). Field numbers are read like every typed number of the program.
StepLine convertStepFields(const StepFields& fields);

// The whole reading of one line of the text area, as the step executor does it.
StepLine readStepLine(std::u16string_view line);

// The field as a number, or nullopt: the number reading of typed numbers, for a field that holds
// nothing beyond ASCII.
std::optional<long double> readStepNumber(std::u16string_view field);

// Function codes 1 (sine), 2 (square) and 3 (triangle) switch the output off before the step.
bool isBasicWaveformCode(int functionCode);
// The waveform played: the code when it is 1, 2 or 3, sine (1) otherwise.
int playedWaveformCode(int functionCode);

// The range code (1..8) whose button is used for a requested frequency in hertz, or nullopt for
// 0.5 Hz up to below 1 Hz, where the selected range stays. The step's frequency is then set in the
// selected range's unit, frequencyInRangeUnit().
std::optional<int> rangeCodeForStepFrequency(long double hertz);

// The requested frequency as a frequency setting: out-of-range magnitudes are held at the largest
// finite double, so that the range operation's decade search always ends.
double storedFrequencySetting(long double hertz);

// The limits of a step (engine/generator_limits.h).
struct ClampedStep {
  long double frequency;  // hertz, 1 .. 1000000
  long double offset;     // volts, -2.5 .. 2.5
  long double voltage;    // volts peak-to-peak, 0.1 .. 10
};
ClampedStep clampStepValues(const StepValues& values);

// The step duration in milliseconds for a positive Time, nearest(1000 * Time) held within the
// timer's int range; nullopt for Time 0 or below, which leave the interval unchanged.
std::optional<int> stepIntervalMs(long double time);
// The countdown start, nearest(Time) held within int.
int stepCountdown(long double time);

}  // namespace fgx01
