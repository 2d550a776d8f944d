#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fgx01::scpi {

// What a program message unit asks for, whatever form its header took (short or long, with or
// without the optional nodes).
enum class Command {
  // IEEE 488.2 common commands
  Idn,
  Rst,
  Cls,
  Ese,
  Esr,
  Sre,
  Stb,
  Opc,
  Wai,
  Tst,
  Sav,
  Rcl,
  Trg,
  // SYSTem
  SystemErrorNext,
  SystemErrorCount,
  SystemErrorAll,
  SystemVersion,
  SystemConnected,
  SystemBeep,
  SystemBeeperState,
  SystemRemoteLocal,
  SystemLimitStrict,
  // STATus
  StatusOperationEvent,
  StatusOperationCondition,
  StatusOperationEnable,
  StatusQuestionableEvent,
  StatusQuestionableCondition,
  StatusQuestionableEnable,
  StatusPreset,
  // TRIGger
  TriggerSource,
  // [SOURce[1]:]...
  Function,
  FunctionUser,
  Frequency,
  FrequencyStart,
  FrequencyStop,
  FrequencyCenter,
  FrequencySpan,
  Voltage,
  VoltageOffset,
  VoltageHigh,
  VoltageLow,
  VoltageUnit,
  VoltageLimitHigh,
  VoltageLimitLow,
  VoltageLimitState,
  Output,
  OutputTrigger,
  SquareDutyCycle,
  BurstState,
  SweepState,
  SweepTime,
  SweepSpacing,
  SweepHold,
  ApplySinusoid,
  ApplySquare,
  ApplyTriangle,
  ApplyUser,
  ApplyMissing,  // APPLy:RAMP, :PULSe, :NOISe, :DC: waveforms this generator does not have
  Apply,
  // SEQuence
  SequenceLoad,
  SequenceRun,
  SequenceStop,
  SequenceNext,
  SequenceRepeat,
  SequenceState,
  SequenceLine,
  // Features of other generators that this one lacks, set or asked: refused with -224.
  MissingRamp,
  MissingPulse,
  MissingBurst,
  UnknownLoad,  // OUTPut:LOAD: which load the amplitude refers to is not known
};

// One parameter, already checked against the type its command takes.
struct Value {
  enum class Kind {
    Number,   // `number`, in base units (Hz, V, s) after suffix and multiplier; always finite
    Minimum,  // MIN, MINimum
    Maximum,  // MAX, MAXimum
    Default,  // DEF, DEFault
    Boolean,  // `boolean`: ON, OFF, or a number (non-zero once rounded is ON)
    Text,     // `text`: a quoted string, quotes removed and doubled quotes undone; also the
              // parameter of a feature this generator lacks, whatever its type, as typed
    Word,     // `text`: character data, upper case: a choice's long form ("SINUSOID") or, where
              // any word is taken (VOLTage:UNIT), the word as typed
  };
  Kind kind = Kind::Number;
  double number = 0;
  bool boolean = false;
  std::string text = {};

  static Value of(Kind kind) {
    Value value;
    value.kind = kind;
    return value;
  }
  static Value ofNumber(double number) {
    Value value;
    value.number = number;
    return value;
  }
  static Value ofBoolean(bool boolean) {
    Value value = of(Kind::Boolean);
    value.boolean = boolean;
    return value;
  }
  static Value ofText(std::string text) {
    Value value = of(Kind::Text);
    value.text = std::move(text);
    return value;
  }
  static Value ofWord(std::string word) {
    Value value = of(Kind::Word);
    value.text = std::move(word);
    return value;
  }

  friend bool operator==(const Value&, const Value&) = default;
};

// One program message unit: a command or, when `query`, its query form.
struct Unit {
  Command command;
  bool query = false;
  std::vector<Value> values = {};

  friend bool operator==(const Unit&, const Unit&) = default;
};

// An entry of the error queue; the text holds neither commas nor double quotes.
struct Error {
  int code = 0;
  std::string text = {};

  friend bool operator==(const Error&, const Error&) = default;
};

// A parsed program message: the units before the first error, then that error, if any.
struct Message {
  std::vector<Unit> units;
  std::optional<Error> error = std::nullopt;

  friend bool operator==(const Message&, const Message&) = default;
};

}  // namespace fgx01::scpi
