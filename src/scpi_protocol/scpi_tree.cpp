/*
 * Holds the accepted headers as two constant trees, one for ordinary headers and one for the
 * common commands after '*', and looks mnemonics up in them. A node carries a name, an optional
 * set form and an optional query form, each pairing a Command with the parameters it takes, and a
 * span of children. The parser walks down with findChild() from the root, the common node or its
 * current path, then reads parameters by the form it found. One node may hang below several
 * parents, which is how optional mnemonics and aliases are made.
 */
#include "scpi_protocol/scpi_tree.h"

#include "scpi_protocol/scpi_characters.h"

namespace fgx01::scpi {

namespace {

using Children = std::span<const Node* const>;

// No parameter allowed: one that is sent anyway ends in -108.
constexpr Params kNone{};
// Optional, so that "FREQ?" and "FREQ? MAX" both parse.
constexpr Params kLimit{0, 1, {Param::Limit}};
// The parser matches values to types by position, so an offset can only follow a frequency and an
// amplitude: "APPL:SIN 1000,2,0.5". Fewer values, or none, are accepted.
constexpr Params kApplyValues{0, 3, {Param::Frequency, Param::Amplitude, Param::Offset}};

// Exactly one parameter: none gives -109, a second one -108.
constexpr Params one(Param param) {
  return {1, 1, {param}};
}

// Decides which queries take MIN|MAX. Param::Integer is not among them, so "*ESE? MAX" is refused
// with -108; a new numeric Param has to be added here if its query is to take a limit.
constexpr bool isNumeric(Param param) {
  return param == Param::Frequency || param == Param::Amplitude || param == Param::Offset ||
         param == Param::Time || param == Param::Percent;
}

// `NAME <param>` and `NAME?`; a numeric query also takes MIN|MAX.
constexpr Node setting(std::string_view name, Command command, Param param,
                       Children children = {}) {
  // The set form comes first, the query form second; swapping them would still compile, as both
  // are optional Forms.
  return {name, Form{command, one(param)}, Form{command, isNumeric(param) ? kLimit : kNone},
          children};
}

constexpr Node action(std::string_view name, Command command, Params params = kNone,
                      Children children = {}) {
  // With no query form, a question mark after the header, as in "*RST?", ends in -113.
  return {name, Form{command, params}, std::nullopt, children};
}

constexpr Node query(std::string_view name, Command command, Children children = {}) {
  // With no set form, the header without its question mark ends in -113.
  return {name, std::nullopt, Form{command, kNone}, children};
}

constexpr Node group(std::string_view name, Children children, bool takesSuffixOne = false) {
  // Has neither form, so the header cannot end here: "SOUR 1" gives -113 although SOURce is found.
  // The node only leads on to its children.
  return {name, std::nullopt, std::nullopt, children, takesSuffixOne};
}

// A setting of a feature this generator lacks: known, so that it is refused for what it is
// (-224) rather than as an unknown header; its parameter may be of any type.
constexpr Node missing(std::string_view name, Command command, Children children = {}) {
  // The parameter is optional as well, so that the header alone also reaches the command instead
  // of stopping at -109 in the parser.
  return {name, Form{command, {0, 1, {Param::Any}}}, Form{command, kLimit}, children};
}

// FUNCtion and what hangs below it: the waveform files, the square's duty cycle, and the ramp
// and pulse settings of generators that have those waveforms.
constexpr Node kFunctionUser = setting("USER", Command::FunctionUser, Param::Text);
constexpr Node kDutyCycle = setting("DCYCle", Command::SquareDutyCycle, Param::Percent);
// Nodes refer to such arrays by span and the arrays to nodes by address, so both need static
// storage, and children are defined ahead of their parents.
constexpr const Node* kSquareChildren[] = {&kDutyCycle};
constexpr Node kFunctionSquare = group("SQUare", kSquareChildren);
constexpr Node kRampSymmetry = missing("SYMMetry", Command::MissingRamp);
constexpr const Node* kRampChildren[] = {&kRampSymmetry};
constexpr Node kFunctionRamp = group("RAMP", kRampChildren);
constexpr Node kPulseHold = missing("HOLD", Command::MissingPulse);
constexpr Node kPulseWidth = missing("WIDTh", Command::MissingPulse);
constexpr Node kPulseDutyCycle = missing("DCYCle", Command::MissingPulse);
constexpr Node kPulseTransition = missing("TRANsition", Command::MissingPulse);
constexpr Node kPulsePeriod = missing("PERiod", Command::MissingPulse);
constexpr const Node* kFunctionPulseChildren[] = {&kPulseHold, &kPulseWidth, &kPulseDutyCycle,
                                                  &kPulseTransition, &kPulsePeriod};
// The word after FUNCtion can be a parameter or a mnemonic: "FUNC:PULS:WIDT" walks down here,
// while "FUNC" followed by a space and a word uses the set form of FUNCtion itself.
constexpr Node kFunctionPulse = group("PULSe", kFunctionPulseChildren);
constexpr const Node* kFunctionChildren[] = {&kFunctionUser, &kFunctionSquare, &kFunctionRamp,
                                             &kFunctionPulse};
constexpr Node kFunction =
    setting("FUNCtion", Command::Function, Param::Waveform, kFunctionChildren);
// Shares its children with FUNCtion:PULSe, so "PULS:WIDT" and "FUNC:PULS:WIDT" end at the same
// node. A shared node cannot name one parent, which is why the parser notes the parent it came
// through.
constexpr Node kPulse = group("PULSe", kFunctionPulseChildren);

// STARt and STOP are the same below FREQuency and SWEep. CW and FIXed name the frequency itself.
constexpr Node kStart = setting("STARt", Command::FrequencyStart, Param::Frequency);
constexpr Node kStop = setting("STOP", Command::FrequencyStop, Param::Frequency);
constexpr Node kCenter = setting("CENTer", Command::FrequencyCenter, Param::Frequency);
constexpr Node kSpan = setting("SPAN", Command::FrequencySpan, Param::Frequency);
// Carries the same Command as FREQuency, so "FREQ:CW 1000" and "FREQ 1000" parse to equal units.
constexpr Node kContinuousWave = setting("CW", Command::Frequency, Param::Frequency);
constexpr Node kFixed = setting("FIXed", Command::Frequency, Param::Frequency);
constexpr const Node* kFrequencyChildren[] = {&kStart, &kStop,           &kCenter,
                                              &kSpan,  &kContinuousWave, &kFixed};
constexpr Node kFrequency =
    setting("FREQuency", Command::Frequency, Param::Frequency, kFrequencyChildren);

// VOLTage[:LEVel][:IMMediate][:AMPLitude], and OFFSet, HIGH and LOW below each optional node.
constexpr Node kAmplitude = setting("AMPLitude", Command::Voltage, Param::Amplitude);
constexpr Node kOffset = setting("OFFSet", Command::VoltageOffset, Param::Offset);
// HIGH and LOW are levels rather than peak-to-peak sizes, so they are read as Param::Offset and
// not as Param::Amplitude.
constexpr Node kHigh = setting("HIGH", Command::VoltageHigh, Param::Offset);
constexpr Node kLow = setting("LOW", Command::VoltageLow, Param::Offset);
// A Word is not numeric, so "VOLT:UNIT?" takes no MIN or MAX.
constexpr Node kUnit = setting("UNIT", Command::VoltageUnit, Param::Word);
// VOLTage:LIMit: the output limits, which neither peak of the output crosses while they are on.
constexpr Node kLimitHigh = setting("HIGH", Command::VoltageLimitHigh, Param::Offset);
constexpr Node kLimitLow = setting("LOW", Command::VoltageLimitLow, Param::Offset);
constexpr Node kLimitState = setting("STATe", Command::VoltageLimitState, Param::Boolean);
constexpr const Node* kVoltageLimitChildren[] = {&kLimitHigh, &kLimitLow, &kLimitState};
// These HIGH and LOW are separate from the ones directly below VOLTage. After "VOLT:LIM:HIGH 5"
// the path is LIMit, so ";LOW -5" sets the lower limit and not the low level.
constexpr Node kVoltageLimit = group("LIMit", kVoltageLimitChildren);
constexpr const Node* kImmediateChildren[] = {&kAmplitude, &kOffset, &kHigh, &kLow};
constexpr Node kImmediate =
    setting("IMMediate", Command::Voltage, Param::Amplitude, kImmediateChildren);
// The tree has no notion of an optional mnemonic: each level repeats what lies below the next one.
// "VOLT 2", "VOLT:AMPL 2" and "VOLT:LEV:IMM:AMPL 2" therefore all give Command::Voltage. A new
// node below IMMediate has to be listed here and in kVoltageChildren too, or the short headers
// will not find it.
constexpr const Node* kLevelChildren[] = {&kImmediate, &kAmplitude, &kOffset, &kHigh, &kLow};
constexpr Node kLevel = setting("LEVel", Command::Voltage, Param::Amplitude, kLevelChildren);
constexpr const Node* kVoltageChildren[] = {&kLevel, &kImmediate, &kAmplitude, &kOffset,
                                            &kHigh,  &kLow,       &kUnit,      &kVoltageLimit};
constexpr Node kVoltage = setting("VOLTage", Command::Voltage, Param::Amplitude, kVoltageChildren);

constexpr Node kOutputState = setting("STATe", Command::Output, Param::Boolean);
constexpr Node kOutputTrigger = setting("TRIGger", Command::OutputTrigger, Param::Boolean);
constexpr Node kOutputLoad = missing("LOAD", Command::UnknownLoad);
constexpr const Node* kOutputChildren[] = {&kOutputState, &kOutputTrigger, &kOutputLoad};
// STATe may be left out: "OUTP ON" and "OUTP:STAT ON" give the same Command.
constexpr Node kOutput = setting("OUTPut", Command::Output, Param::Boolean, kOutputChildren);

constexpr Node kSweepState = setting("STATe", Command::SweepState, Param::Boolean);
constexpr Node kSweepTime = setting("TIME", Command::SweepTime, Param::Time);
constexpr Node kSweepSpacing = setting("SPACing", Command::SweepSpacing, Param::Spacing);
constexpr Node kSweepHold = setting("HOLD", Command::SweepHold, Param::Boolean);
// STARt and STOP are listed here so that "SWE:TIME 1;STAR 100;STOP 200" finds them without leaving
// the SWEep path.
constexpr const Node* kSweepChildren[] = {&kSweepState, &kSweepTime, &kSweepSpacing,
                                          &kSweepHold,  &kStart,     &kStop};
constexpr Node kSweep = group("SWEep", kSweepChildren);

// Burst: off, and only off.
constexpr Node kBurstStateNode = setting("STATe", Command::BurstState, Param::Boolean);
constexpr Node kBurstMode = missing("MODE", Command::MissingBurst);
constexpr Node kBurstCycles = missing("NCYCles", Command::MissingBurst);
constexpr Node kBurstPhase = missing("PHASe", Command::MissingBurst);
constexpr Node kBurstPeriod = missing("PERiod", Command::MissingBurst);
// PERiod hangs below INTernal alone, so "BURS:INT:PER" is known and "BURS:PER" is an undefined
// header.
constexpr const Node* kBurstInternalChildren[] = {&kBurstPeriod};
constexpr Node kBurstInternal = group("INTernal", kBurstInternalChildren);
constexpr const Node* kBurstChildren[] = {&kBurstStateNode, &kBurstMode, &kBurstCycles,
                                          &kBurstPhase, &kBurstInternal};
constexpr Node kBurst = group("BURSt", kBurstChildren);

constexpr Node kApplySinusoid = action("SINusoid", Command::ApplySinusoid, kApplyValues);
constexpr Node kApplySquare = action("SQUare", Command::ApplySquare, kApplyValues);
constexpr Node kApplyTriangle = action("TRIangle", Command::ApplyTriangle, kApplyValues);
constexpr Node kApplyUser = action("USER", Command::ApplyUser, kApplyValues);
// RAMP, PULSe, NOISe and DC share one Command, so the parsed unit does not tell which of them was
// asked for. Their values are still checked by type and count.
constexpr Node kApplyRamp = action("RAMP", Command::ApplyMissing, kApplyValues);
constexpr Node kApplyPulse = action("PULSe", Command::ApplyMissing, kApplyValues);
constexpr Node kApplyNoise = action("NOISe", Command::ApplyMissing, kApplyValues);
constexpr Node kApplyDc = action("DC", Command::ApplyMissing, kApplyValues);
constexpr const Node* kApplyChildren[] = {&kApplySinusoid, &kApplySquare, &kApplyTriangle,
                                          &kApplyUser,     &kApplyRamp,   &kApplyPulse,
                                          &kApplyNoise,    &kApplyDc};
// Only the query form exists at this level: "APPL?" is accepted, while setting needs a waveform
// below it, as in "APPL:SIN".
constexpr Node kApply = query("APPLy", Command::Apply, kApplyChildren);

constexpr const Node* kSourceChildren[] = {&kFunction, &kFrequency, &kVoltage, &kOutput,
                                           &kSweep,    &kApply,     &kBurst,   &kPulse};
// The last argument lets "SOUR1:FREQ" stand for "SOUR:FREQ"; "SOUR2" is an undefined header.
constexpr Node kSource = group("SOURce", kSourceChildren, true);

constexpr Node kErrorNext = query("NEXT", Command::SystemErrorNext);
constexpr Node kErrorCount = query("COUNt", Command::SystemErrorCount);
constexpr Node kErrorAll = query("ALL", Command::SystemErrorAll);
constexpr const Node* kErrorChildren[] = {&kErrorNext, &kErrorCount, &kErrorAll};
// Answers for NEXT as well, so "SYST:ERR?" and "SYST:ERR:NEXT?" both remove the oldest error.
constexpr Node kError = query("ERRor", Command::SystemErrorNext, kErrorChildren);
constexpr Node kVersion = query("VERSion", Command::SystemVersion);
constexpr Node kConnected = query("CONNected", Command::SystemConnected);
constexpr Node kBeeperState = setting("STATe", Command::SystemBeeperState, Param::Boolean);
constexpr const Node* kBeeperChildren[] = {&kBeeperState};
// An action with a setting below it: "SYST:BEEP" takes no parameter, and "SYST:BEEP:STAT" requires
// a Boolean.
constexpr Node kBeeper = action("BEEPer", Command::SystemBeep, kNone, kBeeperChildren);
constexpr Node kRemoteLocal = action("RLSTate", Command::SystemRemoteLocal, one(Param::Word));
constexpr const Node* kCommunicateChildren[] = {&kRemoteLocal};
constexpr Node kCommunicate = group("COMMunicate", kCommunicateChildren);
// SYSTem:LIMit:STRict: under it a level beyond a limit, or beyond what the generator makes, is
// refused instead of cut.
constexpr Node kLimitStrict = setting("STRict", Command::SystemLimitStrict, Param::Boolean);
constexpr const Node* kSystemLimitChildren[] = {&kLimitStrict};
// No clash with LIMit below VOLTage, since names are compared only among the children of one node.
constexpr Node kSystemLimit = group("LIMit", kSystemLimitChildren);
constexpr const Node* kSystemChildren[] = {&kError,  &kVersion,     &kConnected,
                                           &kBeeper, &kCommunicate, &kSystemLimit};
constexpr Node kSystem = group("SYSTem", kSystemChildren);

// STATus:OPERation and STATus:QUEStionable: [:EVENt]?, :CONDition?, :ENABle.
constexpr Node kOperationEvent = query("EVENt", Command::StatusOperationEvent);
constexpr Node kOperationCondition = query("CONDition", Command::StatusOperationCondition);
// An Integer query takes no limit, so "STAT:OPER:ENAB? MAX" gives -108.
constexpr Node kOperationEnable = setting("ENABle", Command::StatusOperationEnable, Param::Integer);
constexpr const Node* kOperationChildren[] = {&kOperationEvent, &kOperationCondition,
                                              &kOperationEnable};
// EVENt may be left out, as both nodes carry the same Command.
constexpr Node kOperation = query("OPERation", Command::StatusOperationEvent, kOperationChildren);
constexpr Node kQuestionableEvent = query("EVENt", Command::StatusQuestionableEvent);
constexpr Node kQuestionableCondition = query("CONDition", Command::StatusQuestionableCondition);
constexpr Node kQuestionableEnable =
    setting("ENABle", Command::StatusQuestionableEnable, Param::Integer);
constexpr const Node* kQuestionableChildren[] = {&kQuestionableEvent, &kQuestionableCondition,
                                                 &kQuestionableEnable};
constexpr Node kQuestionable =
    query("QUEStionable", Command::StatusQuestionableEvent, kQuestionableChildren);
constexpr Node kPreset = action("PRESet", Command::StatusPreset);
constexpr const Node* kStatusChildren[] = {&kOperation, &kQuestionable, &kPreset};
constexpr Node kStatus = group("STATus", kStatusChildren);

// TRIGger[:SEQuence]:SOURce: immediate, and only immediate.
constexpr Node kTriggerSource = setting("SOURce", Command::TriggerSource, Param::Word);
constexpr const Node* kTriggerSequenceChildren[] = {&kTriggerSource};
// "TRIG:SEQ1:SOUR" is accepted, but "TRIG1:SOUR" is not, since the suffix is granted node by node.
constexpr Node kTriggerSequence = group("SEQuence", kTriggerSequenceChildren, true);
// SOURce is listed beside SEQuence to make the latter optional.
constexpr const Node* kTriggerChildren[] = {&kTriggerSource, &kTriggerSequence};
constexpr Node kTrigger = group("TRIGger", kTriggerChildren);

constexpr Node kSequenceLoad = action("LOAD", Command::SequenceLoad, one(Param::Text));
constexpr Node kSequenceRun = action("RUN", Command::SequenceRun);
constexpr Node kSequenceStop = action("STOP", Command::SequenceStop);
constexpr Node kSequenceNext = action("NEXT", Command::SequenceNext);
constexpr Node kSequenceRepeat = setting("REPeat", Command::SequenceRepeat, Param::Boolean);
constexpr Node kSequenceState = query("STATe", Command::SequenceState);
constexpr Node kSequenceLine = query("LINE", Command::SequenceLine);
constexpr const Node* kSequenceChildren[] = {&kSequenceLoad, &kSequenceRun,    &kSequenceStop,
                                             &kSequenceNext, &kSequenceRepeat, &kSequenceState,
                                             &kSequenceLine};
// Found from the root; SEQuence below TRIGger is another node with its own children. After a
// "TRIG:SOUR" unit, ";SEQ:RUN" first meets that one, fails on RUN and then succeeds in the
// parser's second lookup.
constexpr Node kSequence = group("SEQuence", kSequenceChildren);

// Repeats the children of SOURce, which makes that mnemonic optional. A node added to
// kSourceChildren has to be added here too if it is to be reachable without the prefix.
constexpr const Node* kRootChildren[] = {&kSource, &kFunction, &kFrequency, &kVoltage, &kOutput,
                                         &kSweep,  &kApply,    &kBurst,     &kPulse,   &kSystem,
                                         &kStatus, &kTrigger,  &kSequence};
constexpr Node kRoot = group("", kRootChildren);

constexpr Node kIdn = query("IDN", Command::Idn);
constexpr Node kRst = action("RST", Command::Rst);
constexpr Node kCls = action("CLS", Command::Cls);
constexpr Node kEse = setting("ESE", Command::Ese, Param::Integer);
constexpr Node kEsr = query("ESR", Command::Esr);
constexpr Node kSre = setting("SRE", Command::Sre, Param::Integer);
constexpr Node kStb = query("STB", Command::Stb);
// Written out because neither helper fits: setting() would demand a parameter for "*OPC", and
// action() and query() give one form each.
constexpr Node kOpc{"OPC", Form{Command::Opc, kNone}, Form{Command::Opc, kNone}, {}};
constexpr Node kWai = action("WAI", Command::Wai);
constexpr Node kTst = query("TST", Command::Tst);
constexpr Node kSav = action("SAV", Command::Sav, one(Param::Integer));
constexpr Node kRcl = action("RCL", Command::Rcl, one(Param::Integer));
constexpr Node kTrg = action("TRG", Command::Trg);
constexpr const Node* kCommonChildren[] = {&kIdn, &kRst, &kCls, &kEse, &kEsr, &kSre, &kStb,
                                           &kOpc, &kWai, &kTst, &kSav, &kRcl, &kTrg};
// Kept apart from the root, so "*RST" is known while "RST" without the asterisk is not.
constexpr Node kCommon = group("", kCommonChildren);

}  // namespace

// The object is static, so the parser may hold its address as a path and compare against it to see
// whether it is already at the root.
const Node& rootNode() {
  return kRoot;
}

const Node& commonNode() {
  return kCommon;
}

const Node* findChild(const Node& node, std::string_view mnemonic) {
  // Trailing digits are split off first: "SOUR1" becomes "SOUR" and "1", and "FREQ" keeps an empty
  // suffix.
  std::size_t end = mnemonic.size();
  while (end > 0 && isDigit(mnemonic[end - 1])) --end;
  const std::string_view name = mnemonic.substr(0, end);
  const std::string_view suffix = mnemonic.substr(end);
  for (const Node* child : node.children) {
    if (!matchesName(child->name, name)) continue;
    // The suffix is compared as text, so "SOUR01" is refused although its number is 1.
    if (suffix.empty() || (child->takesSuffixOne && suffix == "1")) return child;
    // The first child whose name matches decides: with a suffix it does not take, the search ends
    // and later siblings are not tried. Names that match the same mnemonic must therefore not
    // stand side by side.
    return nullptr;
  }
  return nullptr;
}

}  // namespace fgx01::scpi
