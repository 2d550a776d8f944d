#include "scpi/scpi_instrument.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/number_format.h"
#include "core/number_text.h"
#include "device/hid_link.h"
#include "engine/frequency_range.h"
#include "engine/generator_limits.h"
#include "engine/readout_texts.h"
#include "engine/tform1_fgen.h"
#include "panel/captured_dialogs.h"
#include "scpi/scpi_numbers.h"
#include "shell/panel_presets.h"
#include "shell/preset_store.h"
#include "shell/tform1.h"
#include "waveforms/tform900.h"

namespace fgx01 {

namespace {

using scpi::Command;
using scpi::Status;
using scpi::Unit;
using scpi::Value;

constexpr int kCommandError = -100;
constexpr int kDataTypeError = -104;
constexpr int kExecutionError = -200;
constexpr int kSettingsConflict = -221;
constexpr int kDataOutOfRange = -222;
constexpr int kIllegalParameterValue = -224;
constexpr int kHardwareMissing = -241;
constexpr int kFileNameNotFound = -256;

constexpr double kMinimumHz = 0.005;
constexpr double kDefaultHz = 1000;
constexpr double kDefaultAmplitude = 5;
constexpr double kSweepFieldMinimum = 1;
constexpr int kDefaultRange = 5;
constexpr int kSequenceWatchMs = 100;
// The default sweep fields, as the panel has them at start.
constexpr const char* kSweepFieldDefaults[] = {"1000", "10000", "10"};

// Numbers in error texts: plain, with a point, never a comma (clients split replies on commas).
std::string plain(double value) {
  return generalFormat(value, '.');
}

// An error text from a box or a file name: commas and quotes would break the reply's fields.
std::string errorText(const QString& text) {
  std::string out = text.simplified().toStdString();
  std::replace(out.begin(), out.end(), ',', ';');
  std::replace(out.begin(), out.end(), '"', '\'');
  return out;
}

const char* functionMnemonic(std::optional<WaveformKind> function) {
  if (!function) return "NONE";
  switch (*function) {
    case WaveformKind::Sine:
      return "SIN";
    case WaveformKind::Square:
      return "SQU";
    case WaveformKind::Triangle:
      return "TRI";
    case WaveformKind::Library:
      return "USER";
    case WaveformKind::Sweep:
      return "SWE";
    default:
      return "NONE";
  }
}

std::optional<WaveformKind> functionOf(const std::string& word) {
  if (word == "SINUSOID") return WaveformKind::Sine;
  if (word == "SQUARE") return WaveformKind::Square;
  if (word == "TRIANGLE") return WaveformKind::Triangle;
  if (word == "USER") return WaveformKind::Library;
  return std::nullopt;
}

std::string quoted(const QString& text) {
  std::string out = "\"";
  for (const char c : text.toStdString()) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A status register's enable mask: a whole number 0..255.
std::optional<int> registerMask(const Value& value, Status& status) {
  const double rounded = std::round(value.number);
  if (value.kind != Value::Kind::Number || rounded < 0 || rounded > 255) {
    status.pushError(kDataOutOfRange, "Data out of range - a mask is 0 to 255");
    return std::nullopt;
  }
  return static_cast<int>(rounded);
}

std::string boolReply(bool on) {
  return on ? "1" : "0";
}

}  // namespace

ScpiInstrument::ScpiInstrument(TForm1& panel, LibraryLoader loadLibrary, PresetStore& presets,
                               std::string serialNumber)
    : panel_(panel),
      loadLibrary_(std::move(loadLibrary)),
      presets_(presets),
      serialNumber_(std::move(serialNumber)) {
  sequenceWatch_.setInterval(kSequenceWatchMs);
  QObject::connect(&sequenceWatch_, &QTimer::timeout, [this] {
    if (!panel_.waveSequence().Button1->isEnabled()) return;
    sequenceWatch_.stop();
    if (sequenceStatus_ != nullptr && sequenceDialogs_) {
      for (const QString& text : sequenceDialogs_->texts()) {
        sequenceStatus_->pushError(kExecutionError, "Execution error - " + errorText(text));
      }
    }
    sequenceDialogs_.reset();
    sequenceStatus_ = nullptr;
  });
}

ScpiInstrument::~ScpiInstrument() = default;

void ScpiInstrument::connectionClosed(const scpi::Status& status) {
  if (sequenceStatus_ == &status) sequenceStatus_ = nullptr;
}

std::optional<std::string> ScpiInstrument::run(const Unit& unit, Status& status) {
  rememberPanelFunction();
  switch (unit.command) {
    case Command::Function:
    case Command::FunctionUser:
    case Command::Output:
      return runFunction(unit, status);
    case Command::SweepState:
    case Command::SweepTime:
    case Command::SweepSpacing:
    case Command::SweepHold:
    case Command::FrequencyStart:
    case Command::FrequencyStop:
      return runSweep(unit, status);
    case Command::ApplySinusoid:
    case Command::ApplySquare:
    case Command::ApplyTriangle:
    case Command::ApplyUser:
    case Command::Apply:
      return runApply(unit, status);
    case Command::SequenceLoad:
    case Command::SequenceRun:
    case Command::SequenceStop:
    case Command::SequenceNext:
    case Command::SequenceRepeat:
    case Command::SequenceState:
    case Command::SequenceLine:
      return runSequence(unit, status);
    default:
      return runCommon(unit, status);
  }
}

std::optional<std::string> ScpiInstrument::runCommon(const Unit& unit, Status& status) {
  GeneratorState& state = panel_.engine().state();
  switch (unit.command) {
    case Command::Idn:
      return "Brastel,FGX01," + serialNumber_ + "," FGX01_VERSION;
    case Command::Rst:
      reset();
      return std::nullopt;
    case Command::Cls:
      status.clear();
      return std::nullopt;
    case Command::Ese:
      if (unit.query) return scpi::nr1(status.ese());
      if (const std::optional<int> mask = registerMask(unit.values[0], status))
        status.setEse(*mask);
      return std::nullopt;
    case Command::Esr:
      return scpi::nr1(status.readEsr());
    case Command::Sre:
      if (unit.query) return scpi::nr1(status.sre());
      if (const std::optional<int> mask = registerMask(unit.values[0], status))
        status.setSre(*mask);
      return std::nullopt;
    case Command::Stb:
      return scpi::nr1(status.stb());
    case Command::Opc:
      // The reply waits for the written reports (the connection holds it back until then).
      if (unit.query) return "1";
      status.operationComplete();
      return std::nullopt;
    case Command::Wai:
      return std::nullopt;
    case Command::Tst:
      return "0";
    case Command::Sav:
    case Command::Rcl: {
      const double slot = unit.values[0].number;
      if (slot < 1 || slot > 9 || slot != std::floor(slot)) {
        status.pushError(kDataOutOfRange, "Data out of range - presets are 1 to 9");
        return std::nullopt;
      }
      if (unit.command == Command::Sav) {
        save(static_cast<int>(slot), status);
      } else {
        recall(static_cast<int>(slot), status);
      }
      return std::nullopt;
    }
    case Command::SystemErrorNext:
      return status.nextError();
    case Command::SystemErrorCount:
      return scpi::nr1(static_cast<long long>(status.errorCount()));
    case Command::SystemVersion:
      return "1999.0";
    case Command::SystemConnected:
      return boolReply(panel_.link().state() == LinkState::Connected);
    case Command::Frequency: {
      if (unit.query) {
        if (!unit.values.empty() && unit.values[0].kind == Value::Kind::Minimum) {
          return scpi::nr3(kMinimumHz, 8);
        }
        if (!unit.values.empty() && unit.values[0].kind == Value::Kind::Maximum) {
          return scpi::nr3(frequencyLimit(), 8);
        }
        return scpi::nr3(frequencyHertz(), 8);
      }
      if (inSweepMode()) {
        status.pushError(kSettingsConflict, "Settings conflict - the sweep is on");
        return std::nullopt;
      }
      const std::optional<double> hertz = frequencyValue(unit.values[0], frequencyLimit(), status);
      if (!hertz) return std::nullopt;
      setFrequency(*hertz);
      hardwareCheck(status);
      return std::nullopt;
    }
    case Command::Voltage:
    case Command::VoltageOffset: {
      const bool amplitude = unit.command == Command::Voltage;
      if (unit.query) {
        return scpi::nr3(amplitude ? state.amplitudeSetting : offsetVolts(), 4);
      }
      const std::optional<double> value =
          amplitude ? levelValue(unit.values[0], static_cast<double>(kPanelAmplitudeMinimum),
                                 static_cast<double>(kPanelAmplitudeMaximum), kDefaultAmplitude,
                                 "Vpp", status)
                    : levelValue(unit.values[0], -static_cast<double>(kOffsetFullScaleVolts),
                                 static_cast<double>(kOffsetFullScaleVolts), 0, "V", status);
      if (!value) return std::nullopt;
      setLevels(amplitude ? Levels{*value, offsetVolts()} : Levels{state.amplitudeSetting, *value});
      hardwareCheck(status);
      return std::nullopt;
    }
    case Command::VoltageUnit:
      if (unit.query) return "VPP";
      if (unit.values[0].text != "VPP") {
        status.pushError(kIllegalParameterValue, "Illegal parameter value - only VPP");
      }
      return std::nullopt;
    default:
      status.pushError(kCommandError, "Command error");
      return std::nullopt;
  }
}

std::optional<std::string> ScpiInstrument::runFunction(const Unit& unit, Status& status) {
  switch (unit.command) {
    case Command::Function: {
      if (unit.query) return functionMnemonic(function_);
      const std::optional<WaveformKind> function = functionOf(unit.values[0].text);
      if (!function) {
        status.pushError(kIllegalParameterValue,
                         "Illegal parameter value - not a waveform of "
                         "this generator");
        return std::nullopt;
      }
      if (!switchOnAllowed(*function, status)) return std::nullopt;
      const bool on = outputOn();
      function_ = function;
      if (!on) return std::nullopt;
      switchOn(*function);
      hardwareCheck(status);
      return std::nullopt;
    }
    case Command::FunctionUser: {
      if (unit.query) return quoted(libraryFile_);
      if (!loadLibrary(QString::fromStdString(unit.values[0].text), status)) return std::nullopt;
      if (function_ == WaveformKind::Library && outputOn()) {
        switchOn(WaveformKind::Library);
        hardwareCheck(status);
      }
      return std::nullopt;
    }
    default: {
      if (unit.query) return boolReply(outputOn());
      if (!unit.values[0].boolean) {
        panel_.switchOutputOff();
        hardwareCheck(status);
        return std::nullopt;
      }
      if (!function_) {
        status.pushError(kSettingsConflict, "Settings conflict - no waveform chosen (FUNC)");
        return std::nullopt;
      }
      if (!switchOnAllowed(*function_, status)) return std::nullopt;
      switchOn(*function_);
      hardwareCheck(status);
      return std::nullopt;
    }
  }
}

std::optional<std::string> ScpiInstrument::runSweep(const Unit& unit, Status& status) {
  switch (unit.command) {
    case Command::SweepState:
      if (unit.query) return boolReply(inSweepMode());
      if (unit.values[0].boolean && !inSweepMode()) {
        function_ = WaveformKind::Sweep;
        switchOn(WaveformKind::Sweep);
      } else if (!unit.values[0].boolean && inSweepMode()) {
        panel_.leaveSweepMode();
      }
      hardwareCheck(status);
      return std::nullopt;
    case Command::SweepSpacing:
      if (unit.query) return panel_.Log->isChecked() ? "LOG" : "LIN";
      if (unit.values[0].text == "LOGARITHMIC") {
        panel_.Log->setChecked(true);
      } else if (unit.values[0].text == "LINEAR") {
        panel_.Lin->setChecked(true);
      } else {
        status.pushError(kIllegalParameterValue, "Illegal parameter value - LIN or LOG");
        return std::nullopt;
      }
      break;
    case Command::SweepHold:
      if (unit.query) return boolReply(panel_.StopSweep->isChecked());
      if (!inSweepMode()) {
        status.pushError(kSettingsConflict, "Settings conflict - the sweep is off");
        return std::nullopt;
      }
      panel_.StopSweep->setChecked(unit.values[0].boolean);
      panel_.StopSweepClick();
      hardwareCheck(status);
      return std::nullopt;
    default: {
      const int which = unit.command == Command::FrequencyStart  ? 0
                        : unit.command == Command::FrequencyStop ? 1
                                                                 : 2;
      const bool time = which == 2;
      if (unit.query) {
        const std::optional<double> value = sweepField(which);
        return value ? scpi::nr3(*value, 8) : scpi::nr3(0, 8);
      }
      const double maximum = time ? static_cast<double>(kSweepTimeMaximumSeconds)
                                  : static_cast<double>(kFrequencyMaximumHz);
      const std::optional<double> value =
          levelValue(unit.values[0], kSweepFieldMinimum, maximum,
                     time ? 10 : (which ? 10000 : 1000), time ? "s" : "Hz", status);
      if (!value) return std::nullopt;
      setSweepField(which, *value);
      break;
    }
  }
  // A sweep that runs takes new fields at once, as Start Sweep would.
  if (inSweepMode()) {
    panel_.startSweep();
    hardwareCheck(status);
  }
  return std::nullopt;
}

std::optional<std::string> ScpiInstrument::runApply(const Unit& unit, Status& status) {
  const GeneratorState& state = panel_.engine().state();
  if (unit.query) {
    return "\"" + std::string(functionMnemonic(function_)) + " " + scpi::nr3(frequencyHertz(), 8) +
           "," + scpi::nr3(state.amplitudeSetting, 4) + "," + scpi::nr3(offsetVolts(), 4) + "\"";
  }
  const WaveformKind function = unit.command == Command::ApplySinusoid   ? WaveformKind::Sine
                                : unit.command == Command::ApplySquare   ? WaveformKind::Square
                                : unit.command == Command::ApplyTriangle ? WaveformKind::Triangle
                                                                         : WaveformKind::Library;
  if (!switchOnAllowed(function, status)) return std::nullopt;
  const double limit = function == WaveformKind::Square ? static_cast<double>(kSquareMaximumHz)
                                                        : static_cast<double>(kFrequencyMaximumHz);
  double hertz = std::min(frequencyHertz(), limit);
  if (!unit.values.empty()) {
    const std::optional<double> value = frequencyValue(unit.values[0], limit, status);
    if (!value) return std::nullopt;
    hertz = *value;
  }
  Levels levels{state.amplitudeSetting, offsetVolts()};
  if (unit.values.size() > 1) {
    const std::optional<double> value =
        levelValue(unit.values[1], static_cast<double>(kPanelAmplitudeMinimum),
                   static_cast<double>(kPanelAmplitudeMaximum), kDefaultAmplitude, "Vpp", status);
    if (!value) return std::nullopt;
    levels.amplitude = *value;
  }
  if (unit.values.size() > 2) {
    const std::optional<double> value =
        levelValue(unit.values[2], -static_cast<double>(kOffsetFullScaleVolts),
                   static_cast<double>(kOffsetFullScaleVolts), 0, "V", status);
    if (!value) return std::nullopt;
    levels.offset = *value;
  }
  if (inSweepMode()) panel_.leaveSweepMode();
  function_ = function;
  const std::optional<int> range = rangeHoldingHertz(hertz);
  if (range && *range != state.rangeCode) panel_.selectRange(*range);
  panel_.setValues(static_cast<double>(frequencyInRangeUnit(hertz, panel_.rangeCode())),
                   levels.offset, levels.amplitude);
  // One apply step: the waveform button's.
  switchOn(function);
  hardwareCheck(status);
  return std::nullopt;
}

std::optional<std::string> ScpiInstrument::runSequence(const Unit& unit, Status& status) {
  TForm900& sequence = panel_.waveSequence();
  const bool idle = sequence.Button1->isEnabled();
  const bool waiting = !sequence.Button4->isHidden();
  switch (unit.command) {
    case Command::SequenceState:
      return idle ? "IDLE" : waiting ? "WAIT" : "RUN";
    case Command::SequenceLine:
      return scpi::nr1(sequence.SequenceLineIndex);
    case Command::SequenceRepeat:
      if (unit.query) return boolReply(sequence.CheckBox1->isChecked());
      sequence.CheckBox1->setChecked(unit.values[0].boolean);
      return std::nullopt;
    case Command::SequenceLoad: {
      if (!idle) {
        status.pushError(kSettingsConflict, "Settings conflict - a sequence runs");
        return std::nullopt;
      }
      const QString file = QString::fromStdString(unit.values[0].text);
      if (!QFileInfo(file).isFile()) {
        status.pushError(kFileNameNotFound, "File name not found - " + errorText(file));
        return std::nullopt;
      }
      const CapturedDialogs dialogs(file);
      sequence.Button2Click();
      for (const QString& text : dialogs.texts()) {
        status.pushError(kExecutionError, "Execution error - " + errorText(text));
      }
      return std::nullopt;
    }
    case Command::SequenceRun:
      if (!idle) {
        status.pushError(kSettingsConflict, "Settings conflict - a sequence runs");
        return std::nullopt;
      }
      watchSequence(status);
      sequence.Button1Click();
      hardwareCheck(status);
      return std::nullopt;
    case Command::SequenceStop:
      if (!idle) sequence.Button3Click();
      return std::nullopt;
    default:
      if (!waiting) {
        status.pushError(kSettingsConflict, "Settings conflict - no step waits for NEXT");
        return std::nullopt;
      }
      sequence.Button4Click();
      hardwareCheck(status);
      return std::nullopt;
  }
}

void ScpiInstrument::watchSequence(Status& status) {
  if (!sequenceDialogs_) sequenceDialogs_ = std::make_unique<CapturedDialogs>();
  sequenceStatus_ = &status;
  sequenceWatch_.start();
}

void ScpiInstrument::rememberPanelFunction() {
  const WaveformKind kind = panel_.engine().state().waveformKind;
  if (kind != WaveformKind::None && outputOn()) function_ = kind;
}

bool ScpiInstrument::inSweepMode() const {
  return panel_.engine().state().waveformKind == WaveformKind::Sweep;
}

bool ScpiInstrument::outputOn() const {
  const GeneratorState& state = panel_.engine().state();
  return !state.outputOff && state.waveformKind != WaveformKind::None;
}

double ScpiInstrument::frequencyHertz() const {
  const GeneratorState& state = panel_.engine().state();
  return static_cast<double>(frequencyInHertz(state.rangeCode, state.frequencySetting));
}

double ScpiInstrument::offsetVolts() const {
  return static_cast<double>(fgx01::offsetVolts(panel_.engine().state().offsetCode));
}

double ScpiInstrument::frequencyLimit() const {
  return function_ == WaveformKind::Square ? static_cast<double>(kSquareMaximumHz)
                                           : static_cast<double>(kFrequencyMaximumHz);
}

std::optional<double> ScpiInstrument::frequencyValue(const Value& value, double maximum,
                                                     Status& status) const {
  double hertz = 0;
  switch (value.kind) {
    case Value::Kind::Minimum:
      return kMinimumHz;
    case Value::Kind::Maximum:
      return maximum;
    case Value::Kind::Default:
      return std::min(kDefaultHz, maximum);
    case Value::Kind::Number:
      hertz = value.number;
      break;
    default:
      status.pushError(kDataTypeError, "Data type error");
      return std::nullopt;
  }
  if (!std::isfinite(hertz)) {
    status.pushError(kDataOutOfRange, "Data out of range");
    return std::nullopt;
  }
  double limited = std::clamp(hertz, kMinimumHz, maximum);
  // No range holds 0.5 Hz < f < 1 Hz: the nearer end.
  if (limited > 0.5 && limited < 1) limited = limited < 0.75 ? 0.5 : 1;
  if (limited != hertz) {
    status.pushError(kDataOutOfRange, "Data out of range - limited to " + plain(limited) + " Hz");
  }
  return limited;
}

std::optional<double> ScpiInstrument::levelValue(const Value& value, double minimum, double maximum,
                                                 double byDefault, const char* unit,
                                                 Status& status) const {
  double number = 0;
  switch (value.kind) {
    case Value::Kind::Minimum:
      return minimum;
    case Value::Kind::Maximum:
      return maximum;
    case Value::Kind::Default:
      return byDefault;
    case Value::Kind::Number:
      number = value.number;
      break;
    default:
      status.pushError(kDataTypeError, "Data type error");
      return std::nullopt;
  }
  if (!std::isfinite(number)) {
    status.pushError(kDataOutOfRange, "Data out of range");
    return std::nullopt;
  }
  const double limited = std::clamp(number, minimum, maximum);
  if (limited != number) {
    status.pushError(kDataOutOfRange,
                     "Data out of range - limited to " + plain(limited) + " " + unit);
  }
  return limited;
}

void ScpiInstrument::setFrequency(double hertz) {
  const GeneratorState& state = panel_.engine().state();
  const std::optional<int> range = rangeHoldingHertz(hertz);
  if (range && *range != state.rangeCode) panel_.selectRange(*range);
  panel_.setValues(static_cast<double>(frequencyInRangeUnit(hertz, panel_.rangeCode())),
                   offsetVolts(), state.amplitudeSetting);
  panel_.applyNow();
}

void ScpiInstrument::setLevels(const Levels& levels) {
  GeneratorState& state = panel_.engine().state();
  // Sent as an amplitude or offset change is: a level packet alone, unless a frequency change
  // (a slider's deferred apply) is pending and goes along.
  const bool frequencyPending = state.frequencyChanged;
  panel_.setValues(state.frequencySetting, levels.offset, levels.amplitude);
  state.frequencyChanged = frequencyPending;
  state.levelChanged = true;
  panel_.applyNow();
}

bool ScpiInstrument::switchOnAllowed(WaveformKind function, Status& status) const {
  if (function == WaveformKind::Library && !libraryLoaded_) {
    status.pushError(kSettingsConflict, "Settings conflict - no library waveform loaded");
    return false;
  }
  return true;
}

void ScpiInstrument::switchOn(WaveformKind function) {
  switch (function) {
    case WaveformKind::Sine:
    case WaveformKind::Triangle:
      panel_.setWaveformButton(function, true);
      return;
    case WaveformKind::Square:
      // The square goes up to 100 kHz, the top of the "100k" range.
      if (frequencyHertz() > static_cast<double>(kSquareMaximumHz)) {
        panel_.selectRange(*rangeHoldingHertz(kSquareMaximumHz));
        panel_.setValues(
            static_cast<double>(frequencyInRangeUnit(kSquareMaximumHz, panel_.rangeCode())),
            offsetVolts(), panel_.engine().state().amplitudeSetting);
      }
      panel_.setWaveformButton(function, true);
      return;
    case WaveformKind::Library:
      panel_.selectLibraryWaveform();
      panel_.applyNow();
      return;
    case WaveformKind::Sweep:
      panel_.GrSpeedButton14->setChecked(true);
      panel_.GrSpeedButton14Click();
      return;
    default:
      return;
  }
}

void ScpiInstrument::hardwareCheck(Status& status) const {
  if (panel_.link().state() != LinkState::Connected) {
    status.pushError(kHardwareMissing, "Hardware missing - no generator is connected");
  }
}

void ScpiInstrument::reset() {
  if (inSweepMode()) panel_.leaveSweepMode();
  panel_.switchOutputOff();
  panel_.Lin->setChecked(true);
  panel_.StopSweep->setChecked(false);
  for (int which = 0; which < 3; ++which) {
    (which == 0   ? panel_.Edit3
     : which == 1 ? panel_.Edit4
                  : panel_.Edit9)
        ->setText(QString::fromLatin1(kSweepFieldDefaults[which]));
  }
  panel_.selectRange(kDefaultRange);
  panel_.setValues(kDefaultHz, 0, kDefaultAmplitude);
  panel_.applyNow();
  function_.reset();
}

bool ScpiInstrument::loadLibrary(const QString& fileName, Status& status) {
  const CapturedDialogs dialogs;
  const bool loaded = loadLibrary_ && loadLibrary_(fileName);
  for (const QString& text : dialogs.texts()) {
    status.pushError(kExecutionError, "Execution error - " + errorText(text));
  }
  if (!loaded) {
    if (dialogs.texts().empty()) {
      status.pushError(kFileNameNotFound, "File name not found - " + errorText(fileName));
    }
    return false;
  }
  libraryFile_ = fileName;
  libraryLoaded_ = true;
  return true;
}

void ScpiInstrument::setSweepField(int which, double value) {
  QLineEdit* field = which == 0 ? panel_.Edit3 : which == 1 ? panel_.Edit4 : panel_.Edit9;
  field->setText(QString::fromStdString(generalFormat(value, systemDecimalSeparator())));
}

std::optional<double> ScpiInstrument::sweepField(int which) const {
  const QLineEdit* field = which == 0 ? panel_.Edit3 : which == 1 ? panel_.Edit4 : panel_.Edit9;
  const std::optional<long double> value = readNumberText(field->text().toStdString());
  if (!value) return std::nullopt;
  return static_cast<double>(*value);
}

void ScpiInstrument::save(int slot, Status& status) {
  const std::optional<PanelPreset> old = presets_.slot(slot);
  const Result<void> saved = presets_.save(
      slot, capturePanelPreset(panel_, old ? old->name : std::string(), libraryFile_));
  if (!saved) {
    status.pushError(kExecutionError,
                     "Execution error - " + errorText(QString::fromStdString(saved.reason())));
  }
}

void ScpiInstrument::recall(int slot, Status& status) {
  const std::optional<PanelPreset> preset = presets_.slot(slot);
  if (!preset) {
    status.pushError(kSettingsConflict,
                     "Settings conflict - preset " + std::to_string(slot) + " is empty");
    return;
  }
  recallPanelPreset(panel_, *preset, [this, &status](const QString& fileName) {
    return loadLibrary(fileName, status);
  });
  const auto kind = static_cast<WaveformKind>(preset->waveform);
  function_.reset();
  if (kind != WaveformKind::None) function_ = kind;
  hardwareCheck(status);
}

}  // namespace fgx01
