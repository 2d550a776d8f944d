/*
 * Holds the SCPI command set as a constant tree and looks up one mnemonic in it at a time. Small
 * builders turn a name, a Command and its parameter rules into a node with a command form, a query
 * form, both or neither. Nodes are gathered into pointer arrays that become the children of the
 * node above, so leaves are declared before their parents. A header is followed by starting at the
 * root or common node and giving findChild each node found together with the next mnemonic. The
 * nodes have static storage, so the references and pointers handed out stay valid until the
 * program ends.
 */
#include "scpi/scpi_tree.h"

#include "scpi/scpi_characters.h"

namespace fgx01::scpi {

namespace {

using Children = std::span<const Node* const>;

constexpr Params kNone{};
// The optional MIN or MAX of a numeric query: FREQ? brings no parameter, FREQ? MAX brings one.
constexpr Params kLimit{0, 1, {Param::Limit}};
// None of the three is required, but their order is fixed: in APPL:SIN 1000,2,0.5 the 2 is the
// amplitude.
constexpr Params kApplyValues{0, 3, {Param::Frequency, Param::Amplitude, Param::Offset}};

constexpr Params one(Param param) {
  return {1, 1, {param}};
}

// Integer is not among these, so the queries of ESE and SRE take no MIN or MAX.
constexpr bool isNumeric(Param param) {
  return param == Param::Frequency || param == Param::Amplitude || param == Param::Offset ||
         param == Param::Time;
}

// `NAME <param>` and `NAME?`; a numeric query also takes MIN|MAX.
constexpr Node setting(std::string_view name, Command command, Param param,
                       Children children = {}) {
  return {name, Form{command, one(param)}, Form{command, isNumeric(param) ? kLimit : kNone},
          children};
}

constexpr Node action(std::string_view name, Command command, Params params = kNone) {
  return {name, Form{command, params}, std::nullopt, {}};
}

constexpr Node query(std::string_view name, Command command, Children children = {}) {
  return {name, std::nullopt, Form{command, kNone}, children};
}

// With neither form, the node's own header asks for nothing; it only leads to its children.
constexpr Node group(std::string_view name, Children children, bool takesSuffixOne = false) {
  return {name, std::nullopt, std::nullopt, children, takesSuffixOne};
}

constexpr Node kFunctionUser = setting("USER", Command::FunctionUser, Param::Text);
// The child arrays are named constants because a span only points at its elements: a temporary
// array would be gone before the first lookup.
constexpr const Node* kFunctionChildren[] = {&kFunctionUser};
constexpr Node kFunction =
    setting("FUNCtion", Command::Function, Param::Waveform, kFunctionChildren);

// STARt and STOP are the same below FREQuency and SWEep.
constexpr Node kStart = setting("STARt", Command::FrequencyStart, Param::Frequency);
constexpr Node kStop = setting("STOP", Command::FrequencyStop, Param::Frequency);
constexpr const Node* kFrequencyChildren[] = {&kStart, &kStop};
constexpr Node kFrequency =
    setting("FREQuency", Command::Frequency, Param::Frequency, kFrequencyChildren);

constexpr Node kOffset = setting("OFFSet", Command::VoltageOffset, Param::Offset);
constexpr Node kUnit = setting("UNIT", Command::VoltageUnit, Param::Word);
constexpr const Node* kVoltageChildren[] = {&kOffset, &kUnit};
constexpr Node kVoltage = setting("VOLTage", Command::Voltage, Param::Amplitude, kVoltageChildren);

// Carries the same Command as its parent, which makes the node optional: OUTP ON and OUTP:STAT ON
// ask for the same thing.
constexpr Node kOutputState = setting("STATe", Command::Output, Param::Boolean);
constexpr const Node* kOutputChildren[] = {&kOutputState};
constexpr Node kOutput = setting("OUTPut", Command::Output, Param::Boolean, kOutputChildren);

constexpr Node kSweepState = setting("STATe", Command::SweepState, Param::Boolean);
constexpr Node kSweepTime = setting("TIME", Command::SweepTime, Param::Time);
constexpr Node kSweepSpacing = setting("SPACing", Command::SweepSpacing, Param::Spacing);
constexpr Node kSweepHold = setting("HOLD", Command::SweepHold, Param::Boolean);
// The shared kStart and kStop make SWE:STAR and FREQ:STAR the same command. Names within one array
// must differ in both short and long form, since findChild settles on the first match; STAT and
// STAR do.
constexpr const Node* kSweepChildren[] = {&kSweepState, &kSweepTime, &kSweepSpacing,
                                          &kSweepHold,  &kStart,     &kStop};
constexpr Node kSweep = group("SWEep", kSweepChildren);

constexpr Node kApplySinusoid = action("SINusoid", Command::ApplySinusoid, kApplyValues);
constexpr Node kApplySquare = action("SQUare", Command::ApplySquare, kApplyValues);
constexpr Node kApplyTriangle = action("TRIangle", Command::ApplyTriangle, kApplyValues);
constexpr Node kApplyUser = action("USER", Command::ApplyUser, kApplyValues);
constexpr const Node* kApplyChildren[] = {&kApplySinusoid, &kApplySquare, &kApplyTriangle,
                                          &kApplyUser};
// APPLy itself can only be asked; setting goes through a waveform child, as in APPL:SQU 1000.
constexpr Node kApply = query("APPLy", Command::Apply, kApplyChildren);

constexpr const Node* kSourceChildren[] = {&kFunction, &kFrequency, &kVoltage,
                                           &kOutput,   &kSweep,     &kApply};
constexpr Node kSource = group("SOURce", kSourceChildren, true);

constexpr Node kErrorNext = query("NEXT", Command::SystemErrorNext);
constexpr Node kErrorCount = query("COUNt", Command::SystemErrorCount);
constexpr const Node* kErrorChildren[] = {&kErrorNext, &kErrorCount};
// NEXT may be left out: SYST:ERR? and SYST:ERR:NEXT? both give SystemErrorNext.
constexpr Node kError = query("ERRor", Command::SystemErrorNext, kErrorChildren);
constexpr Node kVersion = query("VERSion", Command::SystemVersion);
constexpr Node kConnected = query("CONNected", Command::SystemConnected);
constexpr const Node* kSystemChildren[] = {&kError, &kVersion, &kConnected};
constexpr Node kSystem = group("SYSTem", kSystemChildren);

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
constexpr Node kSequence = group("SEQuence", kSequenceChildren);

// The children of SOURce are listed here again, so FREQ 1000 and SOUR:FREQ 1000 reach the same
// node. A node added to kSourceChildren must be added here too if its SOURce prefix is to stay
// optional.
constexpr const Node* kRootChildren[] = {&kSource, &kFunction, &kFrequency, &kVoltage, &kOutput,
                                         &kSweep,  &kApply,    &kSystem,    &kSequence};
constexpr Node kRoot = group("", kRootChildren);

constexpr Node kIdn = query("IDN", Command::Idn);
constexpr Node kRst = action("RST", Command::Rst);
constexpr Node kCls = action("CLS", Command::Cls);
constexpr Node kEse = setting("ESE", Command::Ese, Param::Integer);
constexpr Node kEsr = query("ESR", Command::Esr);
constexpr Node kSre = setting("SRE", Command::Sre, Param::Integer);
constexpr Node kStb = query("STB", Command::Stb);
// Built by hand because no builder gives a command without parameters and a query under one name;
// both carry Command::Opc, so only the form tells them apart.
constexpr Node kOpc{"OPC", Form{Command::Opc, kNone}, Form{Command::Opc, kNone}, {}};
constexpr Node kWai = action("WAI", Command::Wai);
constexpr Node kTst = query("TST", Command::Tst);
constexpr Node kSav = action("SAV", Command::Sav, one(Param::Integer));
constexpr Node kRcl = action("RCL", Command::Rcl, one(Param::Integer));
// The names hold no asterisk, so a lookup below this node must be given the mnemonic without it.
constexpr const Node* kCommonChildren[] = {&kIdn, &kRst, &kCls, &kEse, &kEsr, &kSre,
                                           &kStb, &kOpc, &kWai, &kTst, &kSav, &kRcl};
constexpr Node kCommon = group("", kCommonChildren);

}  // namespace

const Node& rootNode() {
  return kRoot;
}

const Node& commonNode() {
  return kCommon;
}

// Splits trailing digits off the mnemonic and compares the rest with the children of this node
// only, never deeper. SOUR1 becomes the name SOUR and the suffix 1. A mnemonic of digits alone
// leaves an empty name, which matches no child.
const Node* findChild(const Node& node, std::string_view mnemonic) {
  std::size_t end = mnemonic.size();
  while (end > 0 && isDigit(mnemonic[end - 1])) --end;
  const std::string_view name = mnemonic.substr(0, end);
  const std::string_view suffix = mnemonic.substr(end);
  for (const Node* child : node.children) {
    if (!matchesName(child->name, name)) continue;
    if (suffix.empty() || (child->takesSuffixOne && suffix == "1")) return child;
    // The name fitted but the suffix did not, as in SOUR2, SOUR01 or FREQ1. Looking further is
    // pointless, as no sibling shares the name.
    return nullptr;
  }
  return nullptr;
}

}  // namespace fgx01::scpi
