/*
 * Carries out one parsed SCPI unit at a time on the panel and its engine; a query's answer is
 * returned, and errors go to the Status of the connection that asked. run() sorts units by command
 * into groups. A setter checks its values first, then changes the panel, then reports levels that
 * were cut and a generator that is not connected. function_ remembers the waveform that switching
 * the output on starts, and is refreshed from the panel before a unit runs. The message boxes of a
 * sequence outlive the unit that started it, so their link to a Status is cut when that connection
 * or this object goes.
 */
#include "scpi/scpi_instrument.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/number_format.h"
#include "core/number_text.h"
#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "generator/frequency_programming.h"
#include "generator/frequency_range.h"
#include "generator/generator_limits.h"
#include "generator/readout_texts.h"
#include "scpi_protocol/scpi_characters.h"
#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_limits.h"
#include "scpi_protocol/scpi_numbers.h"
#include "settings/preset_store.h"
#include "shell/panel_presets.h"
#include "shell/tform1.h"
#include "widgets/captured_dialogs.h"
#include "widgets/user_dialogs.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

using scpi::Command;
using scpi::Status;
using scpi::Unit;
using scpi::Value;

namespace errors = scpi::errors;

// The lowest frequency the generator makes: that of the smallest frequency word but 0. Anything
// lower would stop it.
constexpr double kLowestHz = static_cast<double>(kLowestFrequencyHz);
// reset() puts these values on the panel, and the bounds built below carry them as their third
// number.
constexpr double kDefaultHz = 1000;
constexpr double kDefaultAmplitude = 5;
constexpr double kSquareDutyCyclePercent = 50;
// A range code, not a frequency. reset() passes kDefaultHz to setValues without converting it, so
// the range chosen here must be one whose unit is the hertz.
constexpr int kDefaultRange = 5;
constexpr int kFrequencyDecimals = 8;
constexpr int kLevelDecimals = 4;
// The default sweep fields, as the panel has them at start.
constexpr std::pair<FrontPanelActions::SweepField, const char*> kSweepFieldDefaults[] = {
    {FrontPanelActions::SweepField::Start, "1000"},
    {FrontPanelActions::SweepField::Stop, "10000"},
    {FrontPanelActions::SweepField::Time, "10"}};

constexpr double kAmplitudeMinimum = static_cast<double>(kPanelAmplitudeMinimum);
constexpr double kAmplitudeMaximum = static_cast<double>(kPanelAmplitudeMaximum);
constexpr double kOffsetLimit = static_cast<double>(kOffsetFullScaleVolts);
constexpr double kHighestHz = static_cast<double>(kFrequencyMaximumHz);
// The lower end of start and stop in hertz and of the time in seconds alike. It also stands in for
// a start or stop text that cannot be read when center and span are worked out.
constexpr double kSweepFieldMinimum = 1;

// An error text from a box or a file name: commas and quotes would break the reply's fields.
std::string errorText(const QString& text) {
  // simplified() turns line breaks and runs of blanks into single blanks, so a box text of several
  // lines becomes one line. A text such as: no file, "x" comes out as: no file; 'x'.
  std::string out = text.simplified().toStdString();
  std::replace(out.begin(), out.end(), ',', ';');
  std::replace(out.begin(), out.end(), '"', '\'');
  return out;
}

// A field of the *IDN? reply from a device's USB serial number, which may hold anything: a comma
// or semicolon would split the reply, a line end would end it early, and the reply is ASCII.
// Every such byte is written as '_'.
std::string identityField(std::string text) {
  // The serial number A,1;2 becomes A_1_2. The cast matters where char is signed: a byte of 0x80
  // or more would otherwise be negative.
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == ',' || c == ';') c = '_';
  }
  return text;
}

// Whatever is not one of the four plain waveforms is answered as SWE. That includes a function_
// set to Sweep by recall(), so SWE can be the answer while no sweep runs.
const char* functionMnemonic(WaveformKind function) {
  switch (function) {
    case WaveformKind::Sine:
      return "SIN";
    case WaveformKind::Square:
      return "SQU";
    case WaveformKind::Triangle:
      return "TRI";
    case WaveformKind::Library:
      return "USER";
    default:
      return "SWE";
  }
}

// Compares with the long spellings, so a short form must have been expanded before it comes here.
// The sweep has no word of its own: it is started by SweepState, and asking for it here gives
// nullopt.
std::optional<WaveformKind> functionOf(const std::string& word) {
  if (word == "SINUSOID") return WaveformKind::Sine;
  if (word == "SQUARE") return WaveformKind::Square;
  if (word == "TRIANGLE") return WaveformKind::Triangle;
  if (word == "USER") return WaveformKind::Library;
  return std::nullopt;
}

// Sweep and None fall outside: neither may become function_ by way of rememberPanelFunction(), nor
// serve as the waveform left after a sweep.
bool isPlainWaveform(WaveformKind kind) {
  return kind == WaveformKind::Sine || kind == WaveformKind::Square ||
         kind == WaveformKind::Triangle || kind == WaveformKind::Library;
}

// A status register's enable mask: a whole number 0..largest.
std::optional<int> registerMask(const Value& value, int largest, Status& status) {
  // Rounded before the range check: with a largest mask of 255, the number 255.4 is taken as 255,
  // while 255.5 rounds to 256 and is refused. A refusal queues its error here, so callers just
  // leave the register as it was.
  const double rounded = std::round(value.number);
  if (value.kind != Value::Kind::Number || rounded < 0 || rounded > largest) {
    status.pushError(errors::kDataOutOfRange.entry("a mask is 0 to " + std::to_string(largest)));
    return std::nullopt;
  }
  return static_cast<int>(rounded);
}

// A frequency setting: as any numeric one, except that no range holds 0.5 Hz < f < 1 Hz, so such a
// number is taken at the nearer end.
std::optional<double> frequencyValue(const Value& value, const scpi::Bounds& bounds,
                                     Status& status) {
  if (value.kind != Value::Kind::Number) return scpi::limitedValue(value, bounds, status);
  Value moved = value;
  // 0.6 becomes 0.5, and 0.75 or 0.9 becomes 1. Exactly 0.5 and 1 are left alone, since a range
  // holds them.
  if (moved.number > 0.5 && moved.number < 1) moved.number = moved.number < 0.75 ? 0.5 : 1;
  const std::optional<double> hertz = scpi::limitedValue(moved, bounds, status);
  // limitedValue sees only the moved number and cannot know of the move, so it is reported here.
  // When limitedValue returned yet another number, this entry is left out.
  if (hertz && moved.number != value.number && *hertz == moved.number) {
    status.pushError(scpi::limitedTo(*hertz, bounds.unit));
  }
  return hertz;
}

// The reply of `NAME? MIN|MAX`, or nullopt when the query asks for the present value. The parser
// takes nothing but MIN or MAX there.
std::optional<std::string> limitReply(const Unit& unit, double minimum, double maximum,
                                      int decimals) {
  // With no argument the caller's value_or supplies the present value, so one expression answers
  // both forms of the query.
  if (unit.values.empty()) return std::nullopt;
  return scpi::nr3(*scpi::namedNumber(unit.values[0], {minimum, maximum}), decimals);
}

// A feature of other generators that this one has with one fixed value: that value is taken,
// any other is -224 with `why`.
void onlyValue(bool accepted, const char* why, Status& status) {
  // Only queues the error. The caller returns in either case, as there is no setting to change.
  if (!accepted) status.pushError(errors::kIllegalParameterValue.entry(why));
}

std::string boolReply(bool on) {
  return on ? "1" : "0";
}

}  // namespace

// What the boxes of a sequence started here would say goes to the queue of the connection that
// started it, as it happens; nowhere once that connection has closed.
class ScpiInstrument::SequenceBoxes : public UserDialogs {
 public:
  explicit SequenceBoxes(Status& status) : status_(&status) {}

  // Compares addresses, not contents: the Status object itself is what identifies a connection.
  bool reportsTo(const Status& status) const { return status_ == &status; }
  // From here on texts are dropped, while the sequence that shows them goes on.
  void forget() { status_ = nullptr; }

  void information(QWidget*, const QString& text, QPoint) override { tell(text); }
  void warning(QWidget*, const QString&, const QString& text) override { tell(text); }
  void error(QWidget*, const QString&, const QString& text) override { tell(text); }
  QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }

 private:
  void tell(const QString& text) {
    if (status_ != nullptr) {
      status_->pushError(errors::kExecutionError.entry(errorText(text)));
    }
  }

  // Not owned. It must be cleared through forget() before the Status it points to is destroyed;
  // null means that nobody listens.
  Status* status_;
};

ScpiInstrument::ScpiInstrument(TForm1& panel, LibraryLoader loadLibrary, PresetStore& presets,
                               SerialNumber serialNumber)
    : panel_(panel),
      loadLibrary_(std::move(loadLibrary)),
      presets_(presets),
      serialNumber_(std::move(serialNumber)) {}

ScpiInstrument::~ScpiInstrument() {
  // The panel's sequence was given the same shared pointer and may keep the boxes alive after this
  // object, so they are cut off rather than merely released.
  if (sequenceBoxes_) sequenceBoxes_->forget();
}

void ScpiInstrument::connectionClosed(const scpi::Status& status) {
  // A connection that did not start the sequence must not silence it, hence the comparison. The
  // sequence itself is not stopped: it runs on without a listener.
  if (sequenceBoxes_ && sequenceBoxes_->reportsTo(status)) sequenceBoxes_->forget();
}

std::optional<std::string> ScpiInstrument::run(const Unit& unit, Status& status) {
  // Once stopped_ is set, a unit is swallowed without reply or error, before the panel is touched.
  if (stopped_) return std::nullopt;
  // The user may have worked the panel since the last unit, so function_ is brought up to date
  // before the unit reads or replaces it.
  rememberPanelFunction();
  // Done before and after the unit: before, so that a status query sees a sweep started or ended
  // at the panel; after, so that a sweep this very unit starts or ends is recorded too.
  updateOperationCondition(status);
  std::optional<std::string> reply;
  switch (unit.command) {
    case Command::Function:
    case Command::FunctionUser:
    case Command::Output:
      reply = runFunction(unit, status);
      break;
    case Command::Voltage:
    case Command::VoltageOffset:
    case Command::VoltageHigh:
    case Command::VoltageLow:
    case Command::VoltageUnit:
      reply = runLevels(unit, status);
      break;
    case Command::VoltageLimitHigh:
    case Command::VoltageLimitLow:
    case Command::VoltageLimitState:
    case Command::SystemLimitStrict:
      reply = runOutputLimits(unit, status);
      break;
    case Command::SweepState:
    case Command::SweepTime:
    case Command::SweepSpacing:
    case Command::SweepHold:
    case Command::FrequencyStart:
    case Command::FrequencyStop:
    case Command::FrequencyCenter:
    case Command::FrequencySpan:
      reply = runSweep(unit, status);
      break;
    case Command::ApplySinusoid:
    case Command::ApplySquare:
    case Command::ApplyTriangle:
    case Command::ApplyUser:
    case Command::ApplyMissing:
    case Command::Apply:
      reply = runApply(unit, status);
      break;
    case Command::SequenceLoad:
    case Command::SequenceRun:
    case Command::SequenceStop:
    case Command::SequenceNext:
    case Command::SequenceRepeat:
    case Command::SequenceState:
    case Command::SequenceLine:
      reply = runSequence(unit, status);
      break;
    case Command::StatusOperationEvent:
    case Command::StatusOperationCondition:
    case Command::StatusOperationEnable:
    case Command::StatusQuestionableEvent:
    case Command::StatusQuestionableCondition:
    case Command::StatusQuestionableEnable:
    case Command::StatusPreset:
      reply = runStatus(unit, status);
      break;
    case Command::Trg:
    case Command::SquareDutyCycle:
    case Command::BurstState:
    case Command::TriggerSource:
    case Command::OutputTrigger:
    case Command::SystemBeep:
    case Command::SystemBeeperState:
    case Command::SystemRemoteLocal:
    case Command::MissingRamp:
    case Command::MissingPulse:
    case Command::MissingBurst:
    case Command::UnknownLoad:
      reply = runFixed(unit, status);
      break;
    default:
      // Takes the common commands and the plain frequency, and ends with a command error for a
      // command no group knows. ScpiConnection handles Opc and Wai itself and does not pass them
      // on.
      reply = runCommon(unit, status);
      break;
  }
  updateOperationCondition(status);
  return reply;
}

std::optional<std::string> ScpiInstrument::runCommon(const Unit& unit, Status& status) {
  switch (unit.command) {
    case Command::Idn:
      // FGX01_VERSION has to be a string literal: it is joined to the comma before it at compile
      // time. The serial number is asked for anew at each query, so it follows a change of device.
      return "Brastel,FGX01," + identityField(serialNumber_()) + "," FGX01_VERSION;
    case Command::Rst: {
      // The output limits stay: they protect the circuit, which a reset does not change. The
      // defaults are cut to them, strict or not, since a reset cannot be refused.
      const std::uint64_t cutsBefore = cutsSoFar();
      // The count of cuts has to be read before this call, as reportCut compares against it.
      // reset() sends its values without asking levelsAllowed, which could refuse them.
      reset();
      reportCut(cutsBefore, status);
      return std::nullopt;
    }
    case Command::Cls:
      status.clear();
      return std::nullopt;
    case Command::Ese:
      if (unit.query) return scpi::nr1(status.ese());
      if (const std::optional<int> mask = registerMask(unit.values[0], 255, status))
        status.setEse(*mask);
      return std::nullopt;
    case Command::Esr:
      return scpi::nr1(status.readEsr());
    case Command::Sre:
      if (unit.query) return scpi::nr1(status.sre());
      if (const std::optional<int> mask = registerMask(unit.values[0], 255, status))
        status.setSre(*mask);
      return std::nullopt;
    case Command::Stb:
      return scpi::nr1(status.stb());
    case Command::Tst:
      return "0";
    case Command::Sav:
    case Command::Rcl: {
      const double slot = unit.values[0].number;
      // A fraction is refused here, not rounded as a mask is: 2.5 is an error, and so are 0 and
      // 10.
      if (slot < 1 || slot > 9 || slot != std::floor(slot)) {
        status.pushError(errors::kDataOutOfRange.entry("presets are 1 to 9"));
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
    case Command::SystemErrorAll:
      return status.allErrors();
    case Command::SystemVersion:
      return "1999.0";
    case Command::SystemConnected:
      return boolReply(panel_.link().state() == LinkState::Connected);
    case Command::Frequency: {
      // The upper bound depends on function_: with the square chosen it is the square's own
      // maximum, so the answer for MAX changes with the waveform.
      const Bounds bounds = frequencyBounds();
      if (unit.query) {
        return limitReply(unit, bounds.minimum, bounds.maximum, kFrequencyDecimals)
            .value_or(scpi::nr3(frequencyHertz(), kFrequencyDecimals));
      }
      // Tested after the query branch, so the frequency can be read during a sweep but not set.
      if (inSweepMode()) {
        status.pushError(errors::kSettingsConflict.entry("the sweep is on"));
        return std::nullopt;
      }
      const std::optional<double> hertz = frequencyValue(unit.values[0], bounds, status);
      if (!hertz) return std::nullopt;
      setFrequency(*hertz);
      hardwareCheck(status);
      return std::nullopt;
    }
    default:
      status.pushError(errors::kCommandError.entry());
      return std::nullopt;
  }
}

// The generator knows only amplitude and offset; HIGH and LOW are worked out from them. At 5 Vpp
// and 0 V offset they are 2.5 V and -2.5 V. The first switch picks bounds and present value, the
// second turns the new number back into an amplitude and offset pair, which is checked as a whole
// before anything is sent.
std::optional<std::string> ScpiInstrument::runLevels(const Unit& unit, Status& status) {
  const GeneratorState& state = panel_.engine().state();
  const double amplitude = state.amplitudeSetting;
  const double offset = offsetVolts();
  Bounds bounds{};
  double present = 0;
  switch (unit.command) {
    case Command::Voltage:
      bounds = {kAmplitudeMinimum, kAmplitudeMaximum, kDefaultAmplitude, "Vpp"};
      present = amplitude;
      break;
    case Command::VoltageOffset:
      bounds = {-kOffsetLimit, kOffsetLimit, 0, "V"};
      present = offset;
      break;
    case Command::VoltageHigh:
      bounds = highBounds();
      present = offset + amplitude / 2;
      break;
    case Command::VoltageLow:
      bounds = lowBounds();
      present = offset - amplitude / 2;
      break;
    default:
      // The unit has a single value and no bearing on the levels, so this case leaves before the
      // code that sets them.
      if (unit.query) return "VPP";
      if (unit.values[0].text != "VPP") {
        status.pushError(errors::kIllegalParameterValue.entry("only VPP"));
      }
      return std::nullopt;
  }
  if (unit.query) {
    // The limits of HIGH and LOW are those the other end allows now; asked for, the widest.
    if (unit.command == Command::VoltageHigh)
      bounds = {-kOffsetLimit + kAmplitudeMinimum / 2, kOffsetLimit + kAmplitudeMaximum / 2, 0, ""};
    if (unit.command == Command::VoltageLow)
      bounds = {-kOffsetLimit - kAmplitudeMaximum / 2, kOffsetLimit - kAmplitudeMinimum / 2, 0, ""};
    return limitReply(unit, bounds.minimum, bounds.maximum, kLevelDecimals)
        .value_or(scpi::nr3(present, kLevelDecimals));
  }
  // Checks the one number given. Whether the resulting pair is allowed is a separate question, put
  // to levelsAllowed once both levels are known.
  const std::optional<double> value = levelValue(unit.values[0], bounds, status);
  if (!value) return std::nullopt;
  Levels levels{amplitude, offset};
  switch (unit.command) {
    case Command::Voltage:
      levels.amplitude = *value;
      break;
    case Command::VoltageOffset:
      levels.offset = *value;
      break;
    case Command::VoltageHigh: {
      // The low level stays where it is.
      const double low = offset - amplitude / 2;
      // From 5 Vpp at 0 V the low level is -2.5 V. HIGH 2 then gives an amplitude of 2 + 2.5 = 4.5
      // and an offset of (2 - 2.5) / 2 = -0.25, which leaves the low level at -2.5 V.
      levels = {*value - low, (*value + low) / 2};
      break;
    }
    default: {
      // The mirror case, with the high level kept. From 5 Vpp at 0 V, LOW -1 gives an amplitude of
      // 3.5 and an offset of 0.75, so the high level is still 2.5 V.
      const double high = offset + amplitude / 2;
      levels = {high - *value, (high + *value) / 2};
      break;
    }
  }
  // The last point at which the unit can be refused with the panel unchanged.
  if (!levelsAllowed(levels, status)) return std::nullopt;
  const std::uint64_t cutsBefore = cutsSoFar();
  setLevels(levels);
  reportCut(cutsBefore, status);
  hardwareCheck(status);
  return std::nullopt;
}

std::optional<std::string> ScpiInstrument::runFunction(const Unit& unit, Status& status) {
  switch (unit.command) {
    case Command::Function: {
      // With the output off this names the waveform that switching on would start, not one that is
      // being made.
      if (unit.query) return inSweepMode() ? "SWE" : functionMnemonic(function_);
      const std::optional<WaveformKind> function = functionOf(unit.values[0].text);
      if (!function) {
        status.pushError(errors::kIllegalParameterValue.entry("not a waveform of this generator"));
        return std::nullopt;
      }
      if (!switchOnAllowed(*function, status)) return std::nullopt;
      // With the output off the choice is only remembered, nothing goes to the generator, and so a
      // missing generator is no error. A running sweep counts as on.
      const bool on = outputOn();
      function_ = *function;
      if (!on) return std::nullopt;
      switchOn(*function);
      hardwareCheck(status);
      return std::nullopt;
    }
    case Command::FunctionUser: {
      if (unit.query) return scpi::quoted(libraryFile_.toStdString());
      if (!loadLibrary(QString::fromStdString(unit.values[0].text), status)) return std::nullopt;
      // When the library waveform is already being made, it is selected and applied again so that
      // the new file takes effect now. Otherwise the load only prepares a later switch-on.
      if (function_ == WaveformKind::Library && outputOn()) {
        switchOn(WaveformKind::Library);
        hardwareCheck(status);
      }
      return std::nullopt;
    }
    default: {
      if (unit.query) return boolReply(outputOn());
      // Switching off is not subject to switchOnAllowed and leaves function_ alone, so a later ON
      // starts the same waveform again.
      if (!unit.values[0].boolean) {
        panel_.switchOutputOff();
        hardwareCheck(status);
        return std::nullopt;
      }
      if (!switchOnAllowed(function_, status)) return std::nullopt;
      switchOn(function_);
      hardwareCheck(status);
      return std::nullopt;
    }
  }
}

std::optional<std::string> ScpiInstrument::runSweep(const Unit& unit, Status& status) {
  switch (unit.command) {
    case Command::SweepState:
      if (unit.query) return boolReply(inSweepMode());
      // Switching on a sweep that already runs does not press the button a second time.
      if (unit.values[0].boolean && !inSweepMode()) {
        switchOn(WaveformKind::Sweep);
      } else if (!unit.values[0].boolean) {
        if (inSweepMode()) panel_.leaveSweepMode();
        // A recalled sweep is no longer what OUTPut ON starts.
        if (function_ == WaveformKind::Sweep) {
          // The sweep's base waveform takes over, so that a following ON gives a steady signal. A
          // base that is not a plain waveform is replaced by the sine.
          const WaveformKind base = panel_.engine().state().sweepBaseWaveform;
          function_ = isPlainWaveform(base) ? base : WaveformKind::Sine;
        }
      }
      hardwareCheck(status);
      return std::nullopt;
    case Command::SweepSpacing:
      if (unit.query) return panel_.logarithmicSweep() ? "LOG" : "LIN";
      // Spacing, center, span, start, stop and time leave the switch by break and so reach the
      // restart at the end. State and hold return directly, as do queries and refused values.
      if (unit.values[0].text == "LOGARITHMIC") {
        panel_.setLogarithmicSweep(true);
      } else if (unit.values[0].text == "LINEAR") {
        panel_.setLogarithmicSweep(false);
      } else {
        status.pushError(errors::kIllegalParameterValue.entry("LIN or LOG"));
        return std::nullopt;
      }
      break;
    case Command::SweepHold:
      // The panel's hold is reported only together with a running sweep; without one the answer is
      // 0.
      if (unit.query) return boolReply(inSweepMode() && panel_.sweepHeld());
      if (!inSweepMode()) {
        status.pushError(errors::kSettingsConflict.entry("the sweep is off"));
        return std::nullopt;
      }
      panel_.holdSweep(unit.values[0].boolean);
      hardwareCheck(status);
      return std::nullopt;
    case Command::FrequencyCenter:
    case Command::FrequencySpan: {
      const double start = sweepField(SweepField::Start).value_or(kSweepFieldMinimum);
      const double stop = sweepField(SweepField::Stop).value_or(kSweepFieldMinimum);
      // Start 1000 and stop 10000 give a center of 5500 and a span of 9000, the defaults used in
      // the bounds below. A sweep that runs downward has a negative span, which is kept when the
      // center moves.
      const double center = (start + stop) / 2;
      const double span = stop - start;
      const bool isCenter = unit.command == Command::FrequencyCenter;
      // Either one moves within what keeps both ends in 1 Hz .. 1 MHz.
      const double halfSpan = std::fabs(span) / 2;
      // The nearer edge decides. At a center of 5500 Hz the edge at 1 Hz is 5499 away, so the span
      // may be up to 10998, which puts the ends at 1 and 10999. With a span of 9000 the center may
      // lie from 4501 to 995500.
      const double widest = 2 * std::min(center - kSweepFieldMinimum, kHighestHz - center);
      const Bounds bounds =
          isCenter ? Bounds{kSweepFieldMinimum + halfSpan, kHighestHz - halfSpan, 5500, "Hz"}
                   : Bounds{-widest, widest, 9000, "Hz"};
      if (unit.query) {
        // MIN and MAX are answered with the widest values possible at all, while a setting is held
        // to the narrower bounds that the other of the two allows now.
        const double widestSpan = kHighestHz - kSweepFieldMinimum;
        return (isCenter ? limitReply(unit, kSweepFieldMinimum, kHighestHz, kFrequencyDecimals)
                         : limitReply(unit, -widestSpan, widestSpan, kFrequencyDecimals))
            .value_or(scpi::nr3(isCenter ? center : span, kFrequencyDecimals));
      }
      const std::optional<double> value = scpi::limitedValue(unit.values[0], bounds, status);
      if (!value) return std::nullopt;
      if (isCenter) {
        // Uses the signed span, not halfSpan, so a downward sweep stays downward.
        setSweepSpan(*value - span / 2, *value + span / 2);
      } else {
        setSweepSpan(center - *value / 2, center + *value / 2);
      }
      break;
    }
    default: {
      const SweepField which = unit.command == Command::FrequencyStart  ? SweepField::Start
                               : unit.command == Command::FrequencyStop ? SweepField::Stop
                                                                        : SweepField::Time;
      const bool time = which == SweepField::Time;
      const Bounds bounds =
          time ? Bounds{kSweepFieldMinimum, static_cast<double>(kSweepTimeMaximumSeconds), 10, "s"}
               : Bounds{kSweepFieldMinimum, kHighestHz,
                        which == SweepField::Start ? 1000.0 : 10000.0, "Hz"};
      if (unit.query) {
        // A field whose text is not a number is answered as 0, a value below the minimum of 1 that
        // a setting could not have produced.
        return limitReply(unit, bounds.minimum, bounds.maximum, kFrequencyDecimals)
            .value_or(scpi::nr3(sweepField(which).value_or(0), kFrequencyDecimals));
      }
      const std::optional<double> value = scpi::limitedValue(unit.values[0], bounds, status);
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

// Frequency, amplitude and offset are all read and checked before the first change to the panel,
// so an error in the third value leaves the running signal as it was. Values left out keep their
// present setting.
std::optional<std::string> ScpiInstrument::runApply(const Unit& unit, Status& status) {
  const GeneratorState& state = panel_.engine().state();
  if (unit.query) {
    return scpi::quoted(std::string(inSweepMode() ? "SWE" : functionMnemonic(function_)) + " " +
                        scpi::nr3(frequencyHertz(), kFrequencyDecimals) + "," +
                        scpi::nr3(state.amplitudeSetting, kLevelDecimals) + "," +
                        scpi::nr3(offsetVolts(), kLevelDecimals));
  }
  if (unit.command == Command::ApplyMissing) {
    status.pushError(errors::kIllegalParameterValue.entry("not a waveform of this generator"));
    return std::nullopt;
  }
  const WaveformKind function = unit.command == Command::ApplySinusoid   ? WaveformKind::Sine
                                : unit.command == Command::ApplySquare   ? WaveformKind::Square
                                : unit.command == Command::ApplyTriangle ? WaveformKind::Triangle
                                                                         : WaveformKind::Library;
  if (!switchOnAllowed(function, status)) return std::nullopt;
  // The limit is that of the waveform asked for. frequencyLimit() would not do here, because
  // function_ still holds the old one.
  const double limit =
      function == WaveformKind::Square ? static_cast<double>(kSquareMaximumHz) : kHighestHz;
  // With no frequency given the present one is kept, cut to the new waveform's limit: a sine at
  // 200 kHz followed by a bare square command gives 100 kHz.
  double hertz = std::min(frequencyHertz(), limit);
  if (!unit.values.empty()) {
    const std::optional<double> value = frequencyValue(
        unit.values[0], {kLowestHz, limit, std::min(kDefaultHz, limit), "Hz"}, status);
    if (!value) return std::nullopt;
    hertz = *value;
  }
  Levels levels{state.amplitudeSetting, offsetVolts()};
  if (unit.values.size() > 1) {
    const std::optional<double> value = levelValue(
        unit.values[1], {kAmplitudeMinimum, kAmplitudeMaximum, kDefaultAmplitude, "Vpp"}, status);
    if (!value) return std::nullopt;
    levels.amplitude = *value;
  }
  if (unit.values.size() > 2) {
    const std::optional<double> value =
        levelValue(unit.values[2], {-kOffsetLimit, kOffsetLimit, 0, "V"}, status);
    if (!value) return std::nullopt;
    levels.offset = *value;
  }
  if (!levelsAllowed(levels, status)) return std::nullopt;
  const std::uint64_t cutsBefore = cutsSoFar();
  // The sweep ends only after the last check, and before the range and values below are set.
  if (inSweepMode()) panel_.leaveSweepMode();
  function_ = function;
  const std::optional<int> range = rangeHoldingHertz(hertz);
  // The range goes first: the number handed to setValues is in the unit of the range in force,
  // which the next line reads back from the panel. When no range holds the frequency, the present
  // one stays.
  if (range && *range != state.rangeCode) panel_.selectRange(*range);
  panel_.setValues(static_cast<double>(frequencyInRangeUnit(hertz, panel_.rangeCode())),
                   levels.offset, levels.amplitude);
  // One apply step: the waveform button's.
  switchOn(function);
  reportCut(cutsBefore, status);
  hardwareCheck(status);
  return std::nullopt;
}

std::optional<std::string> ScpiInstrument::runStatus(const Unit& unit, Status& status) {
  const bool operation = unit.command == Command::StatusOperationEvent ||
                         unit.command == Command::StatusOperationCondition ||
                         unit.command == Command::StatusOperationEnable;
  // A preset falls on the questionable side here, but its case acts on the whole status and does
  // not use reg.
  Status::Register& reg = operation ? status.operation() : status.questionable();
  switch (unit.command) {
    case Command::StatusOperationEvent:
    case Command::StatusQuestionableEvent:
      return scpi::nr1(reg.readEvent());
    case Command::StatusOperationCondition:
    case Command::StatusQuestionableCondition:
      return scpi::nr1(reg.condition);
    case Command::StatusOperationEnable:
    case Command::StatusQuestionableEnable:
      if (unit.query) return scpi::nr1(reg.enable);
      if (const std::optional<int> mask =
              registerMask(unit.values[0], Status::kStatusRegisterMask, status)) {
        reg.enable = *mask;
      }
      return std::nullopt;
    default:
      status.preset();
      return std::nullopt;
  }
}

// What other bench generators have and this one has not, or has with one value only: the fixed
// value is answered and taken, anything else is refused with an error that says why.
std::optional<std::string> ScpiInstrument::runFixed(const Unit& unit, Status& status) {
  // Null when the unit brings no value. The cases that look through it answer a query first and
  // otherwise count on the parser having required an argument.
  const Value* value = unit.values.empty() ? nullptr : &unit.values[0];
  switch (unit.command) {
    case Command::Trg:
      status.pushError(errors::kTriggerIgnored.entry("the trigger source is IMMediate"));
      return std::nullopt;
    case Command::SquareDutyCycle:
      if (unit.query) return scpi::nr3(kSquareDutyCyclePercent, kLevelDecimals);
      // A value that is not a number passes as well: with a single duty cycle possible, its limits
      // and its default are all 50.
      onlyValue(value->kind != Value::Kind::Number || value->number == kSquareDutyCyclePercent,
                "the square's duty cycle is 50 percent", status);
      return std::nullopt;
    case Command::BurstState:
      if (unit.query) return "0";
      onlyValue(!value->boolean, "this generator has no burst mode", status);
      return std::nullopt;
    case Command::TriggerSource:
      if (unit.query) return "IMM";
      // By the SCPI convention the capitals mark the short form and the whole word the long one.
      onlyValue(scpi::matchesName("IMMediate", value->text), "the trigger source is IMMediate",
                status);
      return std::nullopt;
    case Command::OutputTrigger:
      if (unit.query) return "0";
      onlyValue(!value->boolean, "this generator has no trigger output", status);
      return std::nullopt;
    case Command::SystemBeeperState:
      if (unit.query) return "0";
      onlyValue(!value->boolean, "this generator has no beeper", status);
      return std::nullopt;
    case Command::SystemBeep:
      // There is no value to accept, so the command is refused whatever comes with it.
      onlyValue(false, "this generator has no beeper", status);
      return std::nullopt;
    case Command::SystemRemoteLocal:
      // The front panel stays usable under remote control; it cannot be locked.
      onlyValue(scpi::matchesName("LOCal", value->text) || scpi::matchesName("REMote", value->text),
                "the front panel cannot be locked (LOCal or REMote)", status);
      return std::nullopt;
    case Command::MissingRamp:
      onlyValue(false, "this generator has no ramp waveform", status);
      return std::nullopt;
    case Command::MissingPulse:
      onlyValue(false, "this generator has no pulse waveform", status);
      return std::nullopt;
    case Command::MissingBurst:
      onlyValue(false, "this generator has no burst mode", status);
      return std::nullopt;
    default:
      onlyValue(false, "the load the amplitude is set for is not known", status);
      return std::nullopt;
  }
}

std::optional<std::string> ScpiInstrument::runSequence(const Unit& unit, Status& status) {
  TForm900& sequence = panel_.waveSequence();
  // Both are read once, before the command acts, so the checks below judge the state the sequence
  // was in when the unit arrived.
  const bool idle = sequence.idle();
  const bool waiting = sequence.waitingForNext();
  switch (unit.command) {
    case Command::SequenceState:
      // Idle is tested first, so WAIT is answered only for a sequence that is under way.
      return idle ? "IDLE" : waiting ? "WAIT" : "RUN";
    case Command::SequenceLine:
      return scpi::nr1(sequence.currentLine());
    case Command::SequenceRepeat:
      if (unit.query) return boolReply(sequence.repeats());
      sequence.setRepeat(unit.values[0].boolean);
      return std::nullopt;
    case Command::SequenceLoad: {
      if (!idle) {
        status.pushError(errors::kSettingsConflict.entry("a sequence runs"));
        return std::nullopt;
      }
      const QString file = QString::fromStdString(unit.values[0].text);
      // Tested before the sequence window sees the name, so that a missing file, or a directory,
      // gives the file name error rather than the text of some box.
      if (!QFileInfo(file).isFile()) {
        status.pushError(errors::kFileNameNotFound.entry(errorText(file)));
        return std::nullopt;
      }
      // Carries the file name into openWith, where a user would have picked one, and collects what
      // the boxes would have said. Each text then becomes an error of its own.
      CapturedDialogs dialogs(file);
      sequence.openWith(dialogs);
      for (const QString& text : dialogs.texts()) {
        status.pushError(errors::kExecutionError.entry(errorText(text)));
      }
      return std::nullopt;
    }
    case Command::SequenceRun:
      if (!idle) {
        status.pushError(errors::kSettingsConflict.entry("a sequence runs"));
        return std::nullopt;
      }
      runSequenceReportingTo(status);
      hardwareCheck(status);
      return std::nullopt;
    case Command::SequenceStop:
      // Stopping an idle sequence is accepted without an error, unlike NEXT below, which is
      // refused when no step waits.
      if (!idle) sequence.Button3Click();
      return std::nullopt;
    default:
      if (!waiting) {
        status.pushError(errors::kSettingsConflict.entry("no step waits for NEXT"));
        return std::nullopt;
      }
      sequence.Button4Click();
      hardwareCheck(status);
      return std::nullopt;
  }
}

void ScpiInstrument::runSequenceReportingTo(Status& status) {
  // The former boxes may still be held elsewhere, so they are cut from their connection before
  // being replaced. From then on only the connection that started the latest run hears of it.
  if (sequenceBoxes_) sequenceBoxes_->forget();
  sequenceBoxes_ = std::make_shared<SequenceBoxes>(status);
  panel_.waveSequence().runReportingTo(sequenceBoxes_);
}

void ScpiInstrument::rememberPanelFunction() {
  const WaveformKind kind = panel_.engine().state().waveformKind;
  // With the output off the panel's kind is ignored; otherwise a waveform chosen by command while
  // off would be overwritten by the old kind at the next unit. During a sweep function_ keeps the
  // waveform it had.
  if (isPlainWaveform(kind) && outputOn()) function_ = kind;
}

void ScpiInstrument::updateOperationCondition(Status& status) const {
  // Writes the whole condition register: it holds the sweep bit or nothing, so a further condition
  // would have to be combined here.
  status.operation().setCondition(inSweepMode() ? Status::kSweeping : 0);
}

// Leaving sweep mode switches the output off and keeps the kind, so the kind alone does not say
// that a sweep runs.
bool ScpiInstrument::inSweepMode() const {
  const GeneratorState& state = panel_.engine().state();
  return state.waveformKind == WaveformKind::Sweep && !state.outputOff;
}

bool ScpiInstrument::outputOn() const {
  const GeneratorState& state = panel_.engine().state();
  // A sweep counts as on. None counts as off even when outputOff is false, since there is no
  // waveform to make.
  return !state.outputOff && state.waveformKind != WaveformKind::None;
}

double ScpiInstrument::frequencyHertz() const {
  const GeneratorState& state = panel_.engine().state();
  // The engine keeps the frequency as a number in the unit of its range, so neither of the two
  // means anything without the other.
  return static_cast<double>(frequencyInHertz(state.rangeCode, state.frequencySetting));
}

double ScpiInstrument::offsetVolts() const {
  // Worked out from the offset code, so the answer is the step the code stands for and may differ
  // a little from the number that was set. The qualifier is needed because this method hides the
  // free function of the same name.
  return static_cast<double>(fgx01::offsetVolts(panel_.engine().state().offsetCode));
}

double ScpiInstrument::frequencyLimit() const {
  // Follows function_, the remembered waveform, so the square's limit already holds while the
  // output is still off.
  return function_ == WaveformKind::Square ? static_cast<double>(kSquareMaximumHz) : kHighestHz;
}

ScpiInstrument::Bounds ScpiInstrument::frequencyBounds() const {
  // The default is cut to the limit as well, so that it lies inside the bounds whatever the
  // waveform.
  return {kLowestHz, frequencyLimit(), std::min(kDefaultHz, frequencyLimit()), "Hz"};
}

// HIGH moves with LOW kept: the amplitude (high - low) and the offset ((high + low) / 2) must both
// stay within their limits. The present levels are within them, so the span is never empty.
ScpiInstrument::Bounds ScpiInstrument::highBounds() const {
  const double low = offsetVolts() - panel_.engine().state().amplitudeSetting / 2;
  // high - low is the amplitude, so high lies between low + minimum and low + maximum. (high +
  // low) / 2 is the offset, so high also lies between -2 * limit - low and 2 * limit - low. The
  // larger of the lower ends and the smaller of the upper ends satisfy both.
  return {std::max(low + kAmplitudeMinimum, -2 * kOffsetLimit - low),
          std::min(low + kAmplitudeMaximum, 2 * kOffsetLimit - low), kDefaultAmplitude / 2, "V"};
}

ScpiInstrument::Bounds ScpiInstrument::lowBounds() const {
  const double high = offsetVolts() + panel_.engine().state().amplitudeSetting / 2;
  // The same two conditions solved for low. Here the largest amplitude sets the lower end and the
  // smallest one the upper end, the reverse of highBounds().
  return {std::max(high - kAmplitudeMaximum, -2 * kOffsetLimit - high),
          std::min(high - kAmplitudeMinimum, 2 * kOffsetLimit - high), -kDefaultAmplitude / 2, "V"};
}

void ScpiInstrument::setFrequency(double hertz) {
  const GeneratorState& state = panel_.engine().state();
  const std::optional<int> range = rangeHoldingHertz(hertz);
  // The range has to be in force before the value is converted, since frequencyInRangeUnit is
  // given the panel's range code. The range is left alone when it already fits.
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
  // Takes all three settings at once, so the frequency is passed back unchanged. That may still
  // mark it as changed, which is why the flag is read before this call and put back after it.
  panel_.setValues(state.frequencySetting, levels.offset, levels.amplitude);
  state.frequencyChanged = frequencyPending;
  state.levelChanged = true;
  panel_.applyNow();
}

bool ScpiInstrument::switchOnAllowed(WaveformKind function, Status& status) const {
  // Only the library waveform has a condition. It is tested before function_ is changed, so a
  // refused unit leaves the old choice in force.
  if (function == WaveformKind::Library && !libraryLoaded_) {
    status.pushError(errors::kSettingsConflict.entry("no library waveform loaded"));
    return false;
  }
  return true;
}

// Starts a waveform through the panel's own controls, so the panel shows what was done. It
// performs no checks: switchOnAllowed must have been asked for a library waveform, and the caller
// follows with hardwareCheck.
void ScpiInstrument::switchOn(WaveformKind function) {
  switch (function) {
    case WaveformKind::Sine:
    case WaveformKind::Triangle:
      panel_.setWaveformButton(function, true);
      return;
    case WaveformKind::Square:
      // The square goes up to 100 kHz, the top of the "100k" range.
      if (frequencyHertz() > static_cast<double>(kSquareMaximumHz)) {
        // Dereferenced without a test, so the table of ranges must hold one for kSquareMaximumHz.
        // As in setFrequency, the range is selected before the value is converted to its unit.
        panel_.selectRange(*rangeHoldingHertz(kSquareMaximumHz));
        panel_.setValues(
            static_cast<double>(frequencyInRangeUnit(kSquareMaximumHz, panel_.rangeCode())),
            offsetVolts(), panel_.engine().state().amplitudeSetting);
      }
      panel_.setWaveformButton(function, true);
      return;
    case WaveformKind::Library:
      // Selecting the library waveform is followed by an apply of its own, where the other
      // waveforms rely on the one their button makes.
      panel_.selectLibraryWaveform();
      panel_.applyNow();
      return;
    case WaveformKind::Sweep:
      panel_.pressSweepButton();
      return;
    default:
      return;
  }
}

void ScpiInstrument::hardwareCheck(Status& status) const {
  // Called after the setting was made: without a generator the panel still keeps the new value,
  // and the error only tells the client that nothing was there to receive it.
  if (panel_.link().state() != LinkState::Connected) {
    status.pushError(errors::kHardwareMissing.entry("no generator is connected"));
  }
}

// The sweep and the output are ended before the defaults go in, so no half-reset signal is made on
// the way. A loaded library waveform stays loaded, and the output stays off afterwards.
void ScpiInstrument::reset() {
  if (inSweepMode()) panel_.leaveSweepMode();
  panel_.switchOutputOff();
  panel_.setLogarithmicSweep(false);
  panel_.releaseSweepHold();
  for (const auto& [field, text] : kSweepFieldDefaults) panel_.setSweepFieldText(field, text);
  // Selected before the values, because the 1000 that follows is read in this range's unit.
  panel_.selectRange(kDefaultRange);
  panel_.setValues(kDefaultHz, 0, kDefaultAmplitude);
  panel_.applyNow();
  function_ = WaveformKind::Sine;
}

bool ScpiInstrument::loadLibrary(const QString& fileName, Status& status) {
  CapturedDialogs dialogs;
  // Without a loader the call counts as failed with no text, and so ends in the file name error
  // below.
  const bool loaded = loadLibrary_ && loadLibrary_(fileName, dialogs);
  // Texts are reported after a successful load too, since a box can carry a warning. The file name
  // error is added only when a failed load said nothing itself.
  for (const QString& text : dialogs.texts()) {
    status.pushError(errors::kExecutionError.entry(errorText(text)));
  }
  if (!loaded) {
    if (dialogs.texts().empty()) {
      status.pushError(errors::kFileNameNotFound.entry(errorText(fileName)));
    }
    return false;
  }
  // Reached only on success, so a failed load leaves the earlier file name and the loaded mark as
  // they were.
  libraryFile_ = fileName;
  libraryLoaded_ = true;
  return true;
}

void ScpiInstrument::setSweepField(SweepField field, double value) {
  // The panel keeps the sweep fields as text, so the number is written with the system's decimal
  // separator, as a user would type it.
  panel_.setSweepFieldText(field, generalFormat(value, systemDecimalSeparator()));
}

std::optional<double> ScpiInstrument::sweepField(SweepField field) const {
  // The user can type anything into the field, so the text may be no number. nullopt lets the
  // caller choose what stands in: 1 for center and span, 0 for a query.
  const std::optional<long double> value = readNumberText(panel_.sweepFieldText(field));
  if (!value) return std::nullopt;
  return static_cast<double>(*value);
}

void ScpiInstrument::setSweepSpan(double start, double stop) {
  // Rounding may put an end a hair beyond its limit.
  const auto within = [](double hertz) {
    // The bounds were worked out from halves and sums of doubles, so the ends can miss 1 Hz or the
    // maximum by a rounding error. Each end is clamped by itself.
    return std::clamp(hertz, kSweepFieldMinimum, kHighestHz);
  };
  setSweepField(SweepField::Start, within(start));
  setSweepField(SweepField::Stop, within(stop));
}

void ScpiInstrument::save(int slot, Status& status) {
  // Read only for its name: saving over a preset replaces the settings but keeps what the slot is
  // called. A slot that was empty gets an empty name.
  const std::optional<PanelPreset> old = presets_.slot(slot);
  const Result<void> saved = presets_.save(
      slot, capturePanelPreset(panel_, old ? old->name : std::string(), libraryFile_));
  if (!saved) {
    status.pushError(
        errors::kExecutionError.entry(errorText(QString::fromStdString(saved.reason()))));
  }
}

void ScpiInstrument::recall(int slot, Status& status) {
  const std::optional<PanelPreset> preset = presets_.slot(slot);
  if (!preset) {
    status.pushError(
        errors::kSettingsConflict.entry("preset " + std::to_string(slot) + " is empty"));
    return;
  }
  // The levels as the recall puts them on the panel.
  const Levels levels{
      static_cast<double>(std::clamp(static_cast<long double>(preset->amplitude),
                                     kPanelAmplitudeMinimum, kPanelAmplitudeMaximum)),
      static_cast<double>(fgx01::offsetVolts(static_cast<std::uint8_t>(preset->offsetCode)))};
  // The levels are clamped and decoded above without touching the panel, so a refused recall
  // changes nothing: neither the waveform, the range nor the library file.
  if (!levelsAllowed(levels, status)) return;
  const std::uint64_t cutsBefore = cutsSoFar();
  // The lambda holds status by reference, so it may only be called while recallPanelPreset runs. A
  // library file that fails to load reports its errors there, and the recall goes on to the steps
  // below.
  recallPanelPreset(panel_, *preset, [this, &status](const QString& fileName) {
    return loadLibrary(fileName, status);
  });
  reportCut(cutsBefore, status);
  // The preset stores the waveform as a plain number. A number that is neither a plain waveform
  // nor the sweep leaves function_ alone. A recalled sweep is remembered, so that switching the
  // output on starts it.
  const auto kind = static_cast<WaveformKind>(preset->waveform);
  if (isPlainWaveform(kind) || kind == WaveformKind::Sweep) function_ = kind;
  hardwareCheck(status);
}

}  // namespace fgx01
