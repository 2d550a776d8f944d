/*
 * Works out from what the panel shows what the reports to the generator should hold, and lists
 * each difference as a line of text. readPanel() gathers buttons, readouts and sweep fields into a
 * view, and expectedLevel() and expectedFrequency() turn it into allowed values. These are often
 * spans, because a rounded readout stands for many settings. wireDisagreements() compares the last
 * report of each kind with the view, while firstSquareAboveLimit() follows the whole list in order
 * to catch states in between. Nothing is kept between calls.
 */
#include "panel_wire_oracle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/nearest.h"
#include "core/number_text.h"
#include "generator/frequency_programming.h"
#include "generator/frequency_range.h"
#include "generator/generator_state.h"
#include "generator/level_calibration.h"
#include "shell/tform1.h"
#include "support/panel_controls.h"
#include "widgets/image_widget.h"

namespace fgx01 {

namespace {

constexpr std::size_t kReportLength = 65;
// The code that 2.5 V maps to in offsetCodeForVolts(). Code 255 lies above it and never comes out
// of that function.
constexpr std::uint8_t kOffsetTopCode = 254;
constexpr long double kSquareLimitHz = 100000;

std::string text(const QString& value) {
  return value.toStdString();
}

const char* waveformName(WaveformKind kind) {
  switch (kind) {
    case WaveformKind::None:
      return "no waveform";
    case WaveformKind::Sine:
      return "Sine";
    case WaveformKind::Square:
      return "Sqr";
    case WaveformKind::Triangle:
      return "Tri";
    case WaveformKind::Sweep:
      return "Sweep";
    case WaveformKind::Library:
      return "library";
  }
  return "?";
}

// Returns None both for no button and for several. Only the second adds a problem; no button down
// is a normal state that means the output is off.
WaveformKind waveformDown(const TForm1& window, std::vector<std::string>& problems) {
  const PanelControls controls(window);
  const std::pair<const QToolButton*, WaveformKind> buttons[] = {
      {controls.GrSpeedButton11, WaveformKind::Sine},
      {controls.GrSpeedButton12, WaveformKind::Square},
      {controls.GrSpeedButton13, WaveformKind::Triangle},
      {controls.GrSpeedButton14, WaveformKind::Sweep}};
  WaveformKind down = WaveformKind::None;
  int count = 0;
  for (const auto& [button, kind] : buttons) {
    if (!button->isChecked()) continue;
    down = kind;
    ++count;
  }
  if (count > 1) problems.push_back(std::to_string(count) + " waveform buttons are down at once");
  // With several buttons down the last one found would be an arbitrary choice, so none is
  // reported.
  return count == 1 ? down : WaveformKind::None;
}

// Range buttons with their range codes; the two lowest ranges have buttons that are never
// shown, but remote commands press them all the same.
int rangeDown(const TForm1& window, std::vector<std::string>& problems) {
  const PanelControls controls(window);
  const std::pair<const QToolButton*, int> buttons[] = {
      {controls.GrSpeedButton3, 8}, {controls.GrSpeedButton4, 7}, {controls.GrSpeedButton5, 6},
      {controls.GrSpeedButton6, 5}, {controls.GrSpeedButton7, 4}, {controls.GrSpeedButton8, 3},
      {controls.GrSpeedButton9, 2}, {controls.GrSpeedButton10, 1}};
  int code = 0;
  int count = 0;
  for (const auto& [button, rangeCode] : buttons) {
    if (!button->isChecked()) continue;
    code = rangeCode;
    ++count;
  }
  // Unlike the waveforms, no range down is a problem too. The callers treat code 0 as "no range".
  if (count != 1) {
    problems.push_back(std::to_string(count) + " range buttons are down, not exactly one");
    return 0;
  }
  return code;
}

std::vector<WaveformKind> shapesOfSweepLabel(const std::string& label) {
  // Cuts trailing spaces only. For an empty or blank label find_last_not_of() gives npos, and npos
  // + 1 wraps to 0, which leaves an empty view.
  const std::string_view words = std::string_view(label).substr(0, label.find_last_not_of(' ') + 1);
  if (words == "SWEEP Sine") return {WaveformKind::Sine};
  if (words == "SWEEP Sqr") return {WaveformKind::Square};
  if (words == "SWEEP Tri") return {WaveformKind::Triangle};
  // When the label does not name the shape, all three stay possible. That widens the allowed
  // amplitude bytes instead of reporting a false difference.
  return {WaveformKind::Sine, WaveformKind::Square, WaveformKind::Triangle};
}

// Needs rangeCode and frequencyText filled in first. A failure goes into frequencyProblem and not
// into the problem list, because a missing frequency matters only when the waveform down is not
// Sweep; the expectation functions decide that.
void readFrequencyReadout(PanelView& view) {
  const std::string& shown = view.frequencyText;
  // rfind() with position 0 can match only at the start, so this tests for a prefix.
  if (shown.rfind("SWEEP", 0) == 0) {
    view.sweepShapes = shapesOfSweepLabel(shown);
    view.frequencyProblem = "the frequency readout shows the sweep label " + inQuotes(shown);
    return;
  }
  view.sweepShapes = {WaveformKind::Sine, WaveformKind::Square, WaveformKind::Triangle};
  const FrequencyRange* range = frequencyRange(view.rangeCode);
  if (range == nullptr) {
    view.frequencyProblem = "no range to read the frequency readout in";
    return;
  }
  const std::string unit = range->unitText;
  // The text must be longer than the unit, so that something is left to read as the number and the
  // subtraction cannot wrap.
  const bool unitShown = shown.size() > unit.size() &&
                         shown.compare(shown.size() - unit.size(), unit.size(), unit) == 0;
  const std::optional<ShownNumber> number =
      unitShown ? readShownNumber(std::string_view(shown).substr(0, shown.size() - unit.size()))
                : std::nullopt;
  // The count of decimals has to fit the range as well: where a range shows one decimal, "5.00" is
  // refused although it is a number.
  if (!number || number->decimals != range->readoutDecimals) {
    view.frequencyProblem = "the frequency readout " + inQuotes(shown) +
                            " is not a frequency as the " + range->buttonCaption +
                            " range shows one";
    return;
  }
  view.frequency = number;
}

long double tenToMinus(int decimals) {
  long double unit = 1;
  for (int i = 0; i < decimals; ++i) unit /= 10;
  return unit;
}

// A readout rounds to its last decimal; the slightly wider half unit keeps a value that sat
// exactly on a rounding tie inside, whatever the last bit of the long double sum.
long double halfUnit(int decimals) {
  // One decimal gives slightly more than 0.05, so "12.3" covers about 12.25 to 12.35.
  return tenToMinus(decimals) * 0.5L * (1 + 1e-9L);
}

// Reads from the last byte down, so the first one ends up lowest: the bytes 0x34 0x12 give 0x1234.
// count may be at most 8, and the caller must already have checked the report's length.
std::uint64_t littleEndian(const Report& report, std::size_t first, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | report[first + i];
  return value;
}

std::string number(std::uint64_t value) {
  return std::to_string(value);
}

std::string byteList(const std::vector<std::uint8_t>& bytes) {
  std::string list;
  for (std::uint8_t b : bytes) list += (list.empty() ? "" : " or ") + std::to_string(b);
  return list;
}

// Both ends are included, and each byte that is not zero gets its own line. The indexes are not
// tested, so checkFrame() has to pass first.
void expectZero(const Report& report, std::size_t first, std::size_t last,
                std::vector<std::string>& lines) {
  for (std::size_t i = first; i <= last; ++i) {
    if (report[i] != 0)
      lines.push_back("byte " + number(i) + " is " + number(report[i]) + ", not 0");
  }
}

// False tells the caller to stop: with a wrong length the later indexes could run past the end,
// and with another command the bytes would mean something else.
bool checkFrame(const Report& report, std::uint8_t command, std::vector<std::string>& lines) {
  if (report.size() != kReportLength) {
    lines.push_back("the report is " + number(report.size()) + " bytes long");
    return false;
  }
  if (report[0] != 0 || report[1] != 14 || report[2] != command) {
    lines.push_back("the report does not start 0 14 " + number(command));
    return false;
  }
  return true;
}

}  // namespace

// With high(), bounds the settings that would be rounded to this readout.
long double ShownNumber::low() const {
  return value - halfUnit(decimals);
}

long double ShownNumber::high() const {
  return value + halfUnit(decimals);
}

// Accepts an optional minus, digits, and optionally a point with digits after it, followed only by
// spaces. "5.", ".5", "+5" and " 5" are refused. The decimals are counted because they set the
// width of the span: "2.5" and "2.50" have the same value but not the same precision.
std::optional<ShownNumber> readShownNumber(std::string_view shown) {
  const std::size_t end = shown.find_last_not_of(' ');
  // A blank text stops here, so digits.front() below always has a character to look at.
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view digits = shown.substr(0, end + 1);
  std::size_t i = digits.front() == '-' ? 1 : 0;
  const std::size_t first = i;
  while (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) ++i;
  if (i == first) return std::nullopt;
  int decimals = 0;
  if (i < digits.size() && digits[i] == '.') {
    ++i;
    while (i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i]))) {
      ++i;
      ++decimals;
    }
    if (decimals == 0) return std::nullopt;
  }
  // Anything left over, such as a unit or a second point, makes the text no number.
  if (i != digits.size()) return std::nullopt;
  const std::optional<long double> value = readNumberText(digits);
  if (!value) return std::nullopt;
  return ShownNumber{*value, decimals};
}

// Maps -2.5 V to 0, 0 V to 127 and 2.5 V to 254; 1 V gives 50.8, rounded to 51, so 178. Limiting
// first keeps the result within 0 to 254, where the cast loses nothing.
std::uint8_t offsetCodeForVolts(long double volts) {
  const long double limited = std::clamp(volts, -2.5L, 2.5L);
  return static_cast<std::uint8_t>(nearest(127 * limited / 2.5L) + 127);
}

std::vector<std::uint8_t> offsetCodesShown(const ShownNumber& volts, int sliderPosition) {
  // 2.5 has an exact binary form, so comparing for equality is sound here.
  const bool top = volts.decimals == 2 && volts.value == 2.5L;
  if (!top) return {offsetCodeForVolts(volts.value)};
  // The readout stops at 2.50 for both top codes; the slider tells them apart when it stands
  // at one of them. Left elsewhere (a remote command does not move it) it tells nothing.
  if (sliderPosition == 0 || sliderPosition == 1) {
    // The slider counts downwards from the top: position 0 is code 255 and position 1 is code 254.
    return {static_cast<std::uint8_t>(255 - sliderPosition)};
  }
  return {kOffsetTopCode, 255};
}

// The waveform and range problems are collected first, and the frequency readout is read after the
// range code, which decides its unit and decimals.
PanelView readPanel(const TForm1& window) {
  const PanelControls controls(window);
  PanelView view;
  view.waveform = waveformDown(window, view.problems);
  view.rangeCode = rangeDown(window, view.problems);
  view.frequencyText = text(controls.Image5->lastText());
  readFrequencyReadout(view);

  view.amplitudeText = text(controls.Image8->lastText());
  // An unreadable amplitude stays empty in the view; expectedLevel() then gives no expectation.
  view.amplitude = readShownNumber(view.amplitudeText);
  if (!view.amplitude) {
    view.problems.push_back("the amplitude readout " + inQuotes(view.amplitudeText) +
                            " is no number");
  }
  view.offsetText = text(controls.Image7->lastText());
  view.offsetSlider = controls.TrackBar6->value();
  if (const std::optional<ShownNumber> volts = readShownNumber(view.offsetText)) {
    view.offsetCodes = offsetCodesShown(*volts, view.offsetSlider);
  } else {
    // offsetCodes stays empty in this case, which expectedLevel() takes as unreadable.
    view.problems.push_back("the offset readout " + inQuotes(view.offsetText) + " is no number");
  }

  // Kept as text here. The fields are parsed only when Sweep is down, so a bad entry is no problem
  // for the other waveforms.
  view.sweepStartText = text(controls.Edit3->text());
  view.sweepStopText = text(controls.Edit4->text());
  view.sweepTimeText = text(controls.Edit9->text());
  view.logarithmic = controls.Log->isChecked();
  view.sweepHeld = controls.StopSweep->isChecked();
  return view;
}

std::string describePanel(const PanelView& view) {
  const FrequencyRange* range = frequencyRange(view.rangeCode);
  std::string line =
      std::string(waveformName(view.waveform)) + " down, range " +
      (range ? range->buttonCaption : "?") + ", frequency " + inQuotes(view.frequencyText) +
      ", amplitude " + inQuotes(view.amplitudeText) + ", offset " + inQuotes(view.offsetText) +
      " (slider " + std::to_string(view.offsetSlider) + "), sweep " + view.sweepStartText +
      " Hz to " + view.sweepStopText + " Hz in " + view.sweepTimeText + " s " +
      (view.logarithmic ? "Log" : "Lin") + (view.sweepHeld ? ", Stop Sweep pressed" : "");
  return line;
}

// One unreadable field drops all three, since the sweep step is worked out from start, stop and
// time together.
std::optional<SweepFields> readSweepFields(const PanelView& view) {
  const std::optional<long double> start = readNumberText(view.sweepStartText);
  const std::optional<long double> stop = readNumberText(view.sweepStopText);
  const std::optional<long double> seconds = readNumberText(view.sweepTimeText);
  if (!start || !stop || !seconds) return std::nullopt;
  return SweepFields{static_cast<double>(*start), static_cast<double>(*stop),
                     static_cast<double>(*seconds)};
}

// Has three outcomes: an expectation with the output off when no waveform is down, a full one when
// the panel can be read, and nothing when it cannot.
std::optional<LevelExpectation> expectedLevel(const PanelView& view,
                                              std::vector<std::string>& problems) {
  LevelExpectation expected;
  if (view.waveform == WaveformKind::None) return expected;
  expected.outputOn = true;
  expected.waveformCode = static_cast<std::uint8_t>(waveformCode(view.waveform));
  // Runs only with Sweep down and Stop Sweep not pressed.
  expected.sweepRunning = view.waveform == WaveformKind::Sweep && !view.sweepHeld ? 1 : 0;
  // Adds no line, because readPanel() has already put each of these causes into view.problems.
  // Callers must look there as well.
  if (view.rangeCode == 0 || !view.amplitude || view.offsetCodes.empty()) return std::nullopt;
  const bool sweep = view.waveform == WaveformKind::Sweep;
  if (!sweep && !view.frequency) {
    // This problem is still unreported, because readPanel() leaves it in frequencyProblem only.
    problems.push_back(view.frequencyProblem + " while " + waveformName(view.waveform) +
                       " is down");
    return std::nullopt;
  }

  // The expectation holds for a window whose calibration trims all have this value; other trims
  // would shift the offset and amplitude bytes.
  constexpr std::int32_t kDefaultTrim = 5;
  for (std::uint8_t code : view.offsetCodes) {
    expected.offsetBytes.push_back(calibratedOffsetByte(code, kDefaultTrim));
  }
  // The amplitude byte grows with the amplitude and (in the 1M range) with the frequency, so
  // the corners of what the two readouts allow bound it.
  const std::vector<long double> frequencies =
      sweep ? std::vector<long double>{0}
            : std::vector<long double>{view.frequency->low(), view.frequency->high()};
  // A sweep offers no frequency to read, so it passes a single 0 above, but its base shape may be
  // uncertain. The other waveforms have one shape and two frequency ends.
  const std::vector<WaveformKind> shapes =
      sweep ? view.sweepShapes : std::vector<WaveformKind>{view.waveform};
  // Starts inside out, so the first byte computed sets both bounds. An ordinary waveform tries 2 x
  // 2 x 1 = 4 combinations; a sweep with an unknown shape tries 2 x 1 x 3 = 6.
  int low = 255;
  int high = 0;
  for (long double volts : {view.amplitude->low(), view.amplitude->high()}) {
    for (long double frequency : frequencies) {
      for (WaveformKind shape : shapes) {
        GeneratorState state;
        state.waveformKind = view.waveform;
        state.sweepBaseWaveform = shape;
        state.rangeCode = view.rangeCode;
        state.frequencySetting = static_cast<double>(frequency);
        state.amplitudeSetting = static_cast<double>(volts);
        state.trims = CalibrationTrims{kDefaultTrim, kDefaultTrim, kDefaultTrim};
        const int byte = amplitudeByte(state);
        low = std::min(low, byte);
        high = std::max(high, byte);
      }
    }
  }
  expected.amplitudeLow = static_cast<std::uint8_t>(low);
  expected.amplitudeHigh = static_cast<std::uint8_t>(high);
  return expected;
}

std::optional<FrequencyExpectation> expectedFrequency(const PanelView& view,
                                                      std::vector<std::string>& problems) {
  FrequencyExpectation expected;
  if (view.waveform == WaveformKind::Sweep) {
    const std::optional<SweepFields> fields = readSweepFields(view);
    if (!fields) {
      problems.push_back("the sweep fields " + inQuotes(view.sweepStartText) + ", " +
                         inQuotes(view.sweepStopText) + ", " + inQuotes(view.sweepTimeText) +
                         " are not all numbers");
      return std::nullopt;
    }
    expected.sweepStep =
        sweepStep(fields->startHz, fields->stopHz, fields->seconds, view.logarithmic);
    // The start field is taken as typed, not as a rounded readout, so exactly one word is allowed.
    expected.wordLow = expected.wordHigh = frequencyWord(fields->startHz);
    expected.tickCount = tickCount(WaveformKind::Sweep, fields->seconds, view.logarithmic);
    expected.flags =
        sweepFlags(WaveformKind::Sweep, fields->startHz, fields->stopHz, view.logarithmic);
    return expected;
  }
  // The missing frequency adds the same text here as in expectedLevel(); wireDisagreements()
  // relies on that to show it once.
  if (!view.frequency || view.rangeCode == 0) {
    problems.push_back(view.frequencyProblem + " while " + waveformName(view.waveform) +
                       " is down");
    return std::nullopt;
  }
  // The readout is in the unit of its range, so both ends are converted to hertz before they
  // become words.
  expected.wordLow = frequencyWord(frequencyInHertz(view.rangeCode, view.frequency->low()));
  expected.wordHigh = frequencyWord(frequencyInHertz(view.rangeCode, view.frequency->high()));
  // Outside a sweep the tick count is fixed, while the step and flags keep their initial values
  // from the struct.
  expected.tickCount = 1000;
  return expected;
}

// The length is tested first, so the indexes are reached only in a report that has them. Command 5
// marks a level report.
bool isLevelReport(const Report& report) {
  return report.size() == kReportLength && report[0] == 0 && report[1] == 14 && report[2] == 5;
}

// Same head as a level report, with command 2.
bool isFrequencyReport(const Report& report) {
  return report.size() == kReportLength && report[0] == 0 && report[1] == 14 && report[2] == 2;
}

// The word takes the six bytes 12 to 17, so the report must be a full frequency report.
std::uint64_t frequencyWordOf(const Report& report) {
  return littleEndian(report, 12, 6);
}

std::vector<std::string> levelDisagreements(const Report& report,
                                            const LevelExpectation& expected) {
  std::vector<std::string> lines;
  // With a bad frame only that one line comes back, since the rest could not be compared.
  if (!checkFrame(report, 5, lines)) return lines;
  expectZero(report, 3, 3, lines);
  expectZero(report, 6, 6, lines);
  expectZero(report, 10, kReportLength - 1, lines);
  // With the output off, the offset, amplitude, sweep and waveform bytes are not compared, as the
  // panel then gives no expectation for them.
  if (!expected.outputOn) {
    if (report[8] != 0) lines.push_back("output enabled is " + number(report[8]) + ", not 0");
    return lines;
  }
  if (report[8] != 1) lines.push_back("output enabled is " + number(report[8]) + ", not 1");
  // There can be two allowed bytes, because a readout of 2.50 may stand for either of the two top
  // codes.
  if (std::find(expected.offsetBytes.begin(), expected.offsetBytes.end(), report[4]) ==
      expected.offsetBytes.end()) {
    lines.push_back("offset byte is " + number(report[4]) + ", not " +
                    byteList(expected.offsetBytes));
  }
  // Both ends belong to the allowed span.
  if (report[5] < expected.amplitudeLow || report[5] > expected.amplitudeHigh) {
    lines.push_back("amplitude byte is " + number(report[5]) + ", not within " +
                    number(expected.amplitudeLow) + ".." + number(expected.amplitudeHigh));
  }
  if (report[7] != expected.sweepRunning) {
    lines.push_back("sweep running is " + number(report[7]) + ", not " +
                    number(expected.sweepRunning));
  }
  if (report[9] != expected.waveformCode) {
    lines.push_back("waveform code is " + number(report[9]) + ", not " +
                    number(expected.waveformCode));
  }
  return lines;
}

std::vector<std::string> frequencyDisagreements(const Report& report,
                                                const FrequencyExpectation& expected) {
  std::vector<std::string> lines;
  if (!checkFrame(report, 2, lines)) return lines;
  expectZero(report, 3, 3, lines);
  expectZero(report, 23, kReportLength - 1, lines);
  // The step takes bytes 4 to 11, the word 12 to 17 and the ticks 18 to 21; byte 22 holds the
  // flags and the remainder must be zero.
  const std::uint64_t step = littleEndian(report, 4, 8);
  const std::uint64_t word = frequencyWordOf(report);
  const std::uint64_t ticks = littleEndian(report, 18, 4);
  if (step != expected.sweepStep) {
    lines.push_back("sweep step is " + number(step) + ", not " + number(expected.sweepStep));
  }
  if (word < expected.wordLow || word > expected.wordHigh) {
    // The hertz figure only helps the reader. It divides the word by 16 and multiplies by the
    // reference frequency over 2 to the power 28; the comparison itself uses whole words.
    lines.push_back(
        "frequency word is " + number(word) + " (" +
        std::to_string(static_cast<double>(word) / 16 * kReferenceFrequencyHz / 268435456.0) +
        " Hz), not within " + number(expected.wordLow) + ".." + number(expected.wordHigh));
  }
  if (ticks != expected.tickCount) {
    lines.push_back("tick count is " + number(ticks) + ", not " + number(expected.tickCount));
  }
  if (report[22] != expected.flags) {
    lines.push_back("sweep flags are " + number(report[22]) + ", not " + number(expected.flags));
  }
  return lines;
}

// Gives the index of the report that completes the forbidden state. That can be a frequency report
// while the square is on, or a level report that turns it on over a word that is already too high.
std::optional<std::size_t> firstSquareAboveLimit(const std::vector<Report>& reports) {
  // The limit is converted in the same way as the frequencies, and a word equal to it still
  // passes.
  const std::uint64_t limit = frequencyWord(kSquareLimitHz);
  std::optional<std::uint64_t> lastWord;
  const Report* lastLevel = nullptr;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (isFrequencyReport(reports[i])) lastWord = frequencyWordOf(reports[i]);
    if (isLevelReport(reports[i])) lastLevel = &reports[i];
    // Byte 9 with value 2 is the square and byte 8 is the output. The last level report stays in
    // force until another one follows.
    const bool squareOn = lastLevel != nullptr && (*lastLevel)[9] == 2 && (*lastLevel)[8] == 1;
    // Until a first frequency report has been seen there is no word to judge.
    if (squareOn && lastWord && *lastWord > limit) return i;
  }
  return std::nullopt;
}

std::vector<std::string> wireDisagreements(const PanelView& view,
                                           const std::vector<Report>& reports) {
  std::vector<std::string> lines;
  const Report* level = nullptr;
  const Report* frequency = nullptr;
  // Later reports replace earlier ones, so only the final state is compared with the view.
  for (const Report& report : reports) {
    if (isLevelReport(report)) level = &report;
    if (isFrequencyReport(report)) frequency = &report;
  }
  const bool outputOn = view.waveform != WaveformKind::None;
  // Sending nothing is correct while the output is off.
  if (reports.empty()) {
    if (outputOn) lines.push_back("the panel shows the output on, but nothing was sent");
    return lines;
  }
  if (level == nullptr) {
    lines.push_back("reports were sent, but no level report");
    return lines;
  }
  // expectedLevel() can add its own lines even when it returns no expectation.
  if (const std::optional<LevelExpectation> expected = expectedLevel(view, lines)) {
    for (const std::string& line : levelDisagreements(*level, *expected)) {
      lines.push_back("last level report: " + line);
    }
  }
  // With the output off a frequency report is neither required nor compared.
  if (!outputOn) return lines;
  if (frequency == nullptr) {
    lines.push_back("the output is on, but no frequency report was sent");
    return lines;
  }
  // An unreadable frequency readout was reported with the level report already.
  std::vector<std::string> unreadable;
  if (const std::optional<FrequencyExpectation> expected = expectedFrequency(view, unreadable)) {
    for (const std::string& line : frequencyDisagreements(*frequency, *expected)) {
      lines.push_back("last frequency report: " + line);
    }
  }
  for (const std::string& line : unreadable) {
    // Both expectation functions word a missing frequency alike, so a line already present is
    // skipped. Unreadable sweep fields come from expectedFrequency() alone and get through.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

// Stops at the end of the report when count is larger, so a short report can be printed too.
std::string hexBytes(const Report& report, std::size_t count) {
  std::string line;
  // Holds two hex digits and the closing zero, as a byte never needs more.
  char cell[4];
  for (std::size_t i = 0; i < count && i < report.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02x", report[i]);
    line += (i == 0 ? "" : " ") + std::string(cell);
  }
  return line;
}

std::string describeLevel(const LevelExpectation& expected) {
  // Matches levelDisagreements(), which skips the setting bytes in this case.
  if (!expected.outputOn) return "output enabled 0 (other bytes not checked)";
  return "offset " + byteList(expected.offsetBytes) + ", amplitude " +
         number(expected.amplitudeLow) + ".." + number(expected.amplitudeHigh) +
         ", sweep running " + number(expected.sweepRunning) + ", output enabled 1, waveform " +
         number(expected.waveformCode);
}

std::string describeFrequency(const FrequencyExpectation& expected) {
  return "sweep step " + number(expected.sweepStep) + ", frequency word " +
         number(expected.wordLow) + ".." + number(expected.wordHigh) + ", ticks " +
         number(expected.tickCount) + ", flags " + number(expected.flags);
}

}  // namespace fgx01
