#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/waveform_kind.h"

class TForm1;

namespace fgx01 {

// What the generator should hold, worked out from nothing but what the front panel shows and
// the Qt-free arithmetic of the packets. The engine's state is never read here.

using Report = std::vector<std::uint8_t>;

// A number as a readout shows it: the true value lies within half a unit of the last decimal.
struct ShownNumber {
  long double value = 0;
  int decimals = 0;

  long double low() const;
  long double high() const;
};

// "550.00  " or "0.00": leading digits with an optional point, trailing blanks ignored.
std::optional<ShownNumber> readShownNumber(std::string_view text);

struct PanelView {
  // The waveform button that is down; None when all four are up, which means the output is off.
  WaveformKind waveform = WaveformKind::None;
  // From the one range button that is down; 0 when not exactly one is.
  int rangeCode = 0;

  std::string frequencyText;
  // The frequency readout in the range's unit; empty when it shows a sweep label or cannot be
  // read (frequencyProblem says why).
  std::optional<ShownNumber> frequency;
  std::string frequencyProblem;
  // The shapes the sweep label allows; all three for the label that names none.
  std::vector<WaveformKind> sweepShapes;

  std::string amplitudeText;
  std::optional<ShownNumber> amplitude;
  std::string offsetText;
  int offsetSlider = 0;
  // Normally one code; both 254 and 255 when "2.50" is shown with the slider elsewhere.
  std::vector<std::uint8_t> offsetCodes;

  std::string sweepStartText;
  std::string sweepStopText;
  std::string sweepTimeText;
  bool logarithmic = false;
  bool sweepHeld = false;

  // Things the panel shows that contradict each other or cannot be read.
  std::vector<std::string> problems;
};

PanelView readPanel(const TForm1& window);
std::string describePanel(const PanelView& view);

// The offset code a readout text stands for, given the offset slider's position.
std::vector<std::uint8_t> offsetCodesShown(const ShownNumber& volts, int sliderPosition);
// The offset code for volts as the Offset editor applies them: limited to +-2.5 V first.
std::uint8_t offsetCodeForVolts(long double volts);

// The sweep fields as the generator must get them.
struct SweepFields {
  double startHz = 0;
  double stopHz = 0;
  double seconds = 0;
};
std::optional<SweepFields> readSweepFields(const PanelView& view);

struct LevelExpectation {
  bool outputOn = false;  // when off, only the output-enabled byte is checked
  std::vector<std::uint8_t> offsetBytes;
  std::uint8_t amplitudeLow = 0;
  std::uint8_t amplitudeHigh = 0;
  std::uint8_t sweepRunning = 0;
  std::uint8_t waveformCode = 0;
};

struct FrequencyExpectation {
  std::uint64_t sweepStep = 0;
  std::uint64_t wordLow = 0;
  std::uint64_t wordHigh = 0;
  std::uint32_t tickCount = 0;
  std::uint8_t flags = 0;
};

// Empty when the panel cannot be read well enough to say (the reason goes to problems).
std::optional<LevelExpectation> expectedLevel(const PanelView& view,
                                              std::vector<std::string>& problems);
std::optional<FrequencyExpectation> expectedFrequency(const PanelView& view,
                                                      std::vector<std::string>& problems);

bool isLevelReport(const Report& report);
bool isFrequencyReport(const Report& report);
std::uint64_t frequencyWordOf(const Report& report);

// Every byte of the report against the expectation; one line per disagreement.
std::vector<std::string> levelDisagreements(const Report& report, const LevelExpectation& expected);
std::vector<std::string> frequencyDisagreements(const Report& report,
                                                const FrequencyExpectation& expected);

// The index of the first report after which the generator would make a square above 100 kHz.
std::optional<std::size_t> firstSquareAboveLimit(const std::vector<Report>& reports);

// The last level and frequency reports against the panel; one line per disagreement.
std::vector<std::string> wireDisagreements(const PanelView& view,
                                           const std::vector<Report>& reports);

std::string hexBytes(const Report& report, std::size_t count);
std::string describeLevel(const LevelExpectation& expected);
std::string describeFrequency(const FrequencyExpectation& expected);

// A text as the failure reports quote it.
inline std::string inQuotes(const std::string& value) {
  return '"' + value + '"';
}

}  // namespace fgx01
