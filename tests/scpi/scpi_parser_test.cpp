/*
 * Checks the SCPI parser without a server or generator: a line goes into parseMessage, and the
 * message that comes back is compared with one built by hand. A message is a list of units, each a
 * command with a query flag and its values, and at most one error, which ends it. Small helpers
 * build the expected units so that a table row reads much like its line. Beside the table, two
 * tests cover the process locale and lines of about 64 KiB.
 */
#include "scpi_protocol/scpi_parser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fgx01::scpi {

// Failures show the messages readably.
void PrintTo(const Message& message, std::ostream* out) {
  // Found by GoogleTest through argument-dependent lookup, which does not look into unnamed
  // namespaces, so this function stands outside the one below. The text is built in a stream of
  // its own, which leaves the number format of `out` untouched.
  std::ostringstream text;
  // 17 significant digits tell any two different doubles apart, so a last-bit difference shows in
  // a failure.
  text.precision(17);
  for (const Unit& unit : message.units) {
    text << "[command " << static_cast<int>(unit.command) << (unit.query ? " query" : "");
    for (const Value& value : unit.values) {
      text << " (kind " << static_cast<int>(value.kind) << ' ' << value.number << ' '
           << value.boolean << " '" << value.text << "')";
    }
    text << "] ";
  }
  if (message.error) text << "error " << message.error->code << ' ' << message.error->text;
  *out << text.str();
}

namespace {

using Kind = Value::Kind;
using C = Command;

Value num(double number) {
  return Value::ofNumber(number);
}
// MIN, MAX and DEF are passed on as kinds of their own: the parser does not know the limits they
// stand for.
const Value kMin = Value::of(Kind::Minimum);
const Value kMax = Value::of(Kind::Maximum);
const Value kDef = Value::of(Kind::Default);
const Value kOn = Value::ofBoolean(true);
const Value kOff = Value::ofBoolean(false);
// A quoted string with its quotes removed and doubled ones reduced. Parameters of features the
// generator lacks come as text as well, without quotes in the line: BURS:NCYC 10 gives "10".
Value text(std::string text) {
  return Value::ofText(std::move(text));
}
// Unquoted character data. Where the parser knows the choices it mostly gives the long form, SIN
// as SINUSOID; others, such as VOLT:UNIT vpp, are just upper-cased.
Value word(std::string text) {
  return Value::ofWord(std::move(text));
}

// A setting and its query share one Command and differ in the flag: *OPC is set(C::Opc) and *OPC?
// is ask(C::Opc).
Unit set(Command command, std::vector<Value> values = {}) {
  return {command, false, std::move(values)};
}
Unit ask(Command command, std::vector<Value> values = {}) {
  return {command, true, std::move(values)};
}

// The header cannot be read at all, as in "FREQ::STAR 1" or ":*IDN?", or a character stands where
// a value should begin that can begin none, as in "FREQ (1)".
const Error kSyntax{-102, "Syntax error"};
// A header or value is complete, but something other than the expected separator follows: "FREQ 1
// 2" lacks a comma, "FREQ,1" has one in place of white space.
const Error kSeparator{-103, "Invalid separator"};
// The value is of a kind the command does not take, whatever it says: a word for a number in "FREQ
// ON", a string for a word in "FUNC \"SIN\"".
const Error kDataType{-104, "Data type error"};
// More values than the command takes. The comma is enough: "FREQ 1," is refused here because FREQ
// takes one value.
const Error kNotAllowed{-108, "Parameter not allowed"};
// A value is due and absent. "APPL:SIN 1," belongs here, unlike "FREQ 1,", because APPLy could
// take a second value after the comma.
const Error kMissing{-109, "Missing parameter"};
// Covers known headers in a form they do not have as well as unknown ones: "*RST?" has no query,
// and "SYST:VERS 1" has nothing but a query.
const Error kUndefined{-113, "Undefined header"};
// Digits are missing, as in "FREQ ." or "FREQ 1e+", or the result does not fit a double. The
// multiplier counts: 1e300 EXHZ would be 1e318.
const Error kNumeric{-120, "Numeric data error"};
// The number has begun well and then meets a character that can belong neither to it nor to a
// suffix, such as the second point of 1.2.3.
const Error kInNumber{-121, "Invalid character in number"};
// The letters after a number are no unit of this command: MV after FREQ, or a bare K. In "FREQ 1e"
// the E has no exponent and is taken for a suffix.
const Error kSuffix{-131, "Invalid suffix"};
// A word is allowed here, but not this one: "OUTP TRUE" or "FUNC SINU", which lies between the
// short and the long form.
const Error kCharacterData{-141, "Invalid character data"};
// The closing quote is missing. In "abc"" the last two quotes count as one doubled quote, so that
// string is still open at the end of the line.
const Error kString{-150, "String data error"};

// One row of the parser's table. `units` holds what was read before an error, so a row with an
// error may still expect units; without `error` the whole line must parse.
struct Case {
  std::string_view line;
  std::vector<Unit> units;
  std::optional<Error> error = std::nullopt;
};

TEST(ParseMessage, Table) {
  // Worked example for the compound paths: after "FREQ:STAR 100" the path is FREQ, the header less
  // its last node, so STOP is read as FREQ:STOP. After "VOLT 1" the path is the root, where OFFS
  // does not exist, hence the undefined header. "SYST:ERR?;COUN?" fails likewise: the path is
  // SYST, and neither it nor the root has COUN, whereas after "SYST:ERR:NEXT?" the path is
  // SYST:ERR and COUN is found.
  const Case cases[] = {
      // Common commands, any case.
      {"*IDN?", {ask(C::Idn)}},
      {"*idn?", {ask(C::Idn)}},
      {"*Rst", {set(C::Rst)}},
      {"*CLS;*ESE 36;*ESE?;*ESR?;*SRE 16;*SRE?;*STB?",
       {set(C::Cls), set(C::Ese, {num(36)}), ask(C::Ese), ask(C::Esr), set(C::Sre, {num(16)}),
        ask(C::Sre), ask(C::Stb)}},
      {"*OPC;*OPC?;*WAI;*TST?;*SAV 1;*RCL 2.0",
       {set(C::Opc), ask(C::Opc), set(C::Wai), ask(C::Tst), set(C::Sav, {num(1)}),
        set(C::Rcl, {num(2)})}},
      {"*IDN", {}, kUndefined},
      {"*RST?", {}, kUndefined},
      {"*IDN1?", {}, kUndefined},
      {"*ESE MAX", {}, kDataType},
      {"*ESE 1V", {}, kSuffix},

      // Short and long forms in any case; anything between them is undefined.
      {"FREQ 7000", {set(C::Frequency, {num(7000)})}},
      {"frequency 7000", {set(C::Frequency, {num(7000)})}},
      {"FrEqUeNcY 7000", {set(C::Frequency, {num(7000)})}},
      {"freq?", {ask(C::Frequency)}},
      {"FREQU 7000", {}, kUndefined},
      {"FREQUENC 7000", {}, kUndefined},
      {"FRE 7000", {}, kUndefined},
      {"FREQ1 7000", {}, kUndefined},
      {"FREQS 7000", {}, kUndefined},

      // [SOURce[1]:] is optional, and only the suffix 1 is taken.
      {"SOUR:FREQ 1", {set(C::Frequency, {num(1)})}},
      {"SOUR1:FREQ 1", {set(C::Frequency, {num(1)})}},
      {"SOURce1:FREQuency 1", {set(C::Frequency, {num(1)})}},
      {"source:function sin", {set(C::Function, {word("SINUSOID")})}},
      {"SOUR:VOLT?;:SOUR1:OUTP?;:SOUR:SWE:STAT?;:SOUR:APPL?",
       {ask(C::Voltage), ask(C::Output), ask(C::SweepState), ask(C::Apply)}},
      {"SOUR2:FREQ 1", {}, kUndefined},
      {"SOUR0:FREQ 1", {}, kUndefined},
      {"SOUR01:FREQ 1", {}, kUndefined},
      {"SOUR:SYST:VERS?", {}, kUndefined},
      {"SOUR:SEQ:RUN", {}, kUndefined},
      {"SOUR", {}, kUndefined},
      {"SOUR 1", {}, kUndefined},

      // SYSTem, with ERRor[:NEXT].
      {"SYST:ERR?", {ask(C::SystemErrorNext)}},
      {"SYST:ERR:NEXT?", {ask(C::SystemErrorNext)}},
      {"system:error:next?", {ask(C::SystemErrorNext)}},
      {"SYST:ERR:COUN?", {ask(C::SystemErrorCount)}},
      {"SYSTEM:ERROR:COUNT?", {ask(C::SystemErrorCount)}},
      {"SYST:VERS?;:SYST:CONN?", {ask(C::SystemVersion), ask(C::SystemConnected)}},
      {"SYST:ERR", {}, kUndefined},
      {"SYST:ERR:COUN", {}, kUndefined},
      {"SYST:VERS 1", {}, kUndefined},
      {"SYST:VERS", {}, kUndefined},

      // FUNCtion: choices passed on in their long form.
      {"FUNC SIN;FUNC SINUSOID;FUNCtion square;FUNC Tri;FUNC user",
       {set(C::Function, {word("SINUSOID")}), set(C::Function, {word("SINUSOID")}),
        set(C::Function, {word("SQUARE")}), set(C::Function, {word("TRIANGLE")}),
        set(C::Function, {word("USER")})}},
      {"FUNC RAMP;FUNC PULS;FUNC NOISE;FUNC dc;FUNC?",
       {set(C::Function, {word("RAMP")}), set(C::Function, {word("PULSE")}),
        set(C::Function, {word("NOISE")}), set(C::Function, {word("DC")}), ask(C::Function)}},
      {"FUNC SINU", {}, kCharacterData},
      {"FUNC SAW", {}, kCharacterData},
      {"FUNC 1", {}, kDataType},
      {"FUNC \"SIN\"", {}, kDataType},

      // Strings: either quote, the doubled quote stands for one.
      {"FUNC:USER \"wave.lib\";USER?",
       {set(C::FunctionUser, {text("wave.lib")}), ask(C::FunctionUser)}},
      {"FUNC:USER 'a''b'", {set(C::FunctionUser, {text("a'b")})}},
      {"FUNC:USER \"say \"\"hi\"\"\"", {set(C::FunctionUser, {text("say \"hi\"")})}},
      {"FUNC:USER \"it's\"", {set(C::FunctionUser, {text("it's")})}},
      {"FUNC:USER 'say \"hi\"'", {set(C::FunctionUser, {text("say \"hi\"")})}},
      {"FUNC:USER \"a;b,c\";*CLS", {set(C::FunctionUser, {text("a;b,c")}), set(C::Cls)}},
      {"FUNC:USER \"\"", {set(C::FunctionUser, {text("")})}},
      {"FUNC:USER ''''", {set(C::FunctionUser, {text("'")})}},
      {"FUNC:USER \"/home/me/Wave Forms/ä.lib\"",
       {set(C::FunctionUser, {text("/home/me/Wave Forms/ä.lib")})}},
      {"FUNC:USER \"abc", {}, kString},
      {"FUNC:USER 'abc\"", {}, kString},
      {"FUNC:USER \"abc\"\"", {}, kString},
      {"FUNC:USER wave", {}, kDataType},
      {"FUNC:USER 5", {}, kDataType},
      {"FUNC:USER \"a\"b", {}, kSeparator},

      // Numbers in NR1, NR2 and NR3 forms.
      {"FREQ 7000;FREQ 7e3;FREQ +2.5E3;FREQ .5;FREQ -1.;FREQ 7E+3;FREQ 7000e-3;FREQ 5.E2",
       {set(C::Frequency, {num(7000)}), set(C::Frequency, {num(7000)}),
        set(C::Frequency, {num(2500)}), set(C::Frequency, {num(0.5)}), set(C::Frequency, {num(-1)}),
        set(C::Frequency, {num(7000)}), set(C::Frequency, {num(7)}),
        set(C::Frequency, {num(500)})}},
      {"FREQ 0.1;FREQ 000123.4500;FREQ -0.005e-1;FREQ 1E0000000000000000003",
       {set(C::Frequency, {num(0.1)}), set(C::Frequency, {num(123.45)}),
        set(C::Frequency, {num(-0.0005)}), set(C::Frequency, {num(1000)})}},
      {"FREQ 1.2.3", {}, kInNumber},
      {"FREQ 12_000", {}, kInNumber},
      {"FREQ 1#", {}, kInNumber},
      {"FREQ 5e3.5", {}, kInNumber},
      {"FREQ 1e+", {}, kNumeric},
      {"FREQ 1E-x", {}, kNumeric},
      {"FREQ .", {}, kNumeric},
      {"FREQ +", {}, kNumeric},
      {"FREQ -.E3", {}, kNumeric},
      {"FREQ 1e999", {}, kNumeric},
      {"FREQ 1e-999", {}, kNumeric},
      {"FREQ 1e300 EXHZ", {}, kNumeric},
      {"FREQ 1e", {}, kSuffix},

      // Suffixes: multiplier and unit in any case, white space before them allowed. M is milli,
      // except in MHZ; MA is mega.
      {"FREQ 1MHZ;FREQ 1mhz;FREQ 1 MHz;FREQ 1MAHZ;FREQ 2.5KHZ;FREQ 2.5 kHz;FREQ 3 hz",
       {set(C::Frequency, {num(1e6)}), set(C::Frequency, {num(1e6)}), set(C::Frequency, {num(1e6)}),
        set(C::Frequency, {num(1e6)}), set(C::Frequency, {num(2500)}),
        set(C::Frequency, {num(2500)}), set(C::Frequency, {num(3)})}},
      {"FREQ 1MHZ;VOLT 1MV;SWE:TIME 1MS;:VOLT 1MAV;VOLT 2MVPP",
       {set(C::Frequency, {num(1e6)}), set(C::Voltage, {num(0.001)}),
        set(C::SweepTime, {num(0.001)}), set(C::Voltage, {num(1e6)}),
        set(C::Voltage, {num(0.002)})}},
      {"FREQ 1EXHZ;FREQ 1PEHZ;FREQ 3THZ;FREQ 1 GHZ;FREQ 500UHZ;FREQ 5NHZ;FREQ 7PHZ;FREQ 7FHZ;"
       "FREQ 7AHZ",
       {set(C::Frequency, {num(1e18)}), set(C::Frequency, {num(1e15)}),
        set(C::Frequency, {num(3e12)}), set(C::Frequency, {num(1e9)}),
        set(C::Frequency, {num(5e-4)}), set(C::Frequency, {num(5e-9)}),
        set(C::Frequency, {num(7e-12)}), set(C::Frequency, {num(7e-15)}),
        set(C::Frequency, {num(7e-18)})}},
      {"VOLT 100mV;VOLT 2.5 VPP;VOLT 1 mVpp;VOLT 2 uv;VOLT .5v",
       {set(C::Voltage, {num(0.1)}), set(C::Voltage, {num(2.5)}), set(C::Voltage, {num(0.001)}),
        set(C::Voltage, {num(2e-6)}), set(C::Voltage, {num(0.5)})}},
      {"SWE:TIME 20ms;TIME 1 KS;TIME 3s;TIME 250 US",
       {set(C::SweepTime, {num(0.02)}), set(C::SweepTime, {num(1000)}), set(C::SweepTime, {num(3)}),
        set(C::SweepTime, {num(2.5e-4)})}},
      {"FREQ 5MV", {}, kSuffix},
      {"FREQ 5 S", {}, kSuffix},
      {"FREQ 1K", {}, kSuffix},
      {"FREQ 1 KILOHZ", {}, kSuffix},
      {"FREQ 1 HZZ", {}, kSuffix},
      {"FREQ 1 MMHZ", {}, kSuffix},
      {"VOLT:OFFS 1VPP", {}, kSuffix},
      {"SWE:TIME 1 HZ", {}, kSuffix},
      {"OUTP 1V", {}, kSuffix},
      {"FREQ 1 kHz 2", {}, kSeparator},

      // MIN, MAX and DEF where a number is taken; MIN and MAX after numeric queries.
      {"FREQ MIN;FREQ MAXIMUM;FREQ def;FREQ Default;VOLT:OFFS max;:SWE:TIME minimum",
       {set(C::Frequency, {kMin}), set(C::Frequency, {kMax}), set(C::Frequency, {kDef}),
        set(C::Frequency, {kDef}), set(C::VoltageOffset, {kMax}), set(C::SweepTime, {kMin})}},
      {"FREQ? MIN;FREQ? max;FREQ:STAR? MIN;STOP? MAX;:VOLT? MIN;VOLT:OFFS? MAX;:SWE:TIME? MIN",
       {ask(C::Frequency, {kMin}), ask(C::Frequency, {kMax}), ask(C::FrequencyStart, {kMin}),
        ask(C::FrequencyStop, {kMax}), ask(C::Voltage, {kMin}), ask(C::VoltageOffset, {kMax}),
        ask(C::SweepTime, {kMin})}},
      {"FREQ? DEF", {}, kCharacterData},
      {"FREQ? 5", {}, kDataType},
      {"FREQ? MIN,MAX", {}, kNotAllowed},
      {"FUNC? MIN", {}, kNotAllowed},
      {"FREQ MINI", {}, kDataType},
      {"FREQ ON", {}, kDataType},
      {"FREQ \"1000\"", {}, kDataType},

      // Booleans: ON, OFF, or a number that rounds to zero or not.
      {"OUTP ON;OUTP off;OUTP 1;OUTP 0;OUTP 0.4;OUTP 0.5;OUTP -2;OUTP 1e-9",
       {set(C::Output, {kOn}), set(C::Output, {kOff}), set(C::Output, {kOn}),
        set(C::Output, {kOff}), set(C::Output, {kOff}), set(C::Output, {kOn}),
        set(C::Output, {kOn}), set(C::Output, {kOff})}},
      {"OUTP:STAT ON;STAT?;:OUTPUT:STATE 0;:OUTP?",
       {set(C::Output, {kOn}), ask(C::Output), set(C::Output, {kOff}), ask(C::Output)}},
      {"OUTP TRUE", {}, kCharacterData},
      {"OUTP \"ON\"", {}, kDataType},
      {"OUTP ON OFF", {}, kSeparator},

      // VOLTage and its OFFSet and UNIT; UNIT takes any word, upper-cased.
      {"VOLT 2.5;VOLT:OFFS -1.25;OFFS -250MV;UNIT vpp;UNIT Vrms;UNIT?;OFFS?",
       {set(C::Voltage, {num(2.5)}), set(C::VoltageOffset, {num(-1.25)}),
        set(C::VoltageOffset, {num(-0.25)}), set(C::VoltageUnit, {word("VPP")}),
        set(C::VoltageUnit, {word("VRMS")}), ask(C::VoltageUnit), ask(C::VoltageOffset)}},
      {"VOLT:UNIT \"VPP\"", {}, kDataType},
      {"VOLT:UNIT 1", {}, kDataType},

      // SWEep, with STARt and STOP shared with FREQuency.
      {"SWE:STAT ON;TIME 2.5;SPAC LOG;HOLD OFF;STAR 10;STOP 1e3",
       {set(C::SweepState, {kOn}), set(C::SweepTime, {num(2.5)}),
        set(C::SweepSpacing, {word("LOGARITHMIC")}), set(C::SweepHold, {kOff}),
        set(C::FrequencyStart, {num(10)}), set(C::FrequencyStop, {num(1000)})}},
      {"SWEEP:SPACING linear;SPAC?;STAT?;TIME?;HOLD?;STAR?;STOP?",
       {set(C::SweepSpacing, {word("LINEAR")}), ask(C::SweepSpacing), ask(C::SweepState),
        ask(C::SweepTime), ask(C::SweepHold), ask(C::FrequencyStart), ask(C::FrequencyStop)}},
      {"SWE:SPAC EXP", {}, kCharacterData},
      {"SWE ON", {}, kUndefined},

      // APPLy: up to three values, each may be MIN, MAX or DEF.
      {"APPL:SIN", {set(C::ApplySinusoid)}},
      {"APPL:SIN 1KHZ", {set(C::ApplySinusoid, {num(1000)})}},
      {"APPL:SQU 1 kHz, 2.5 VPP, -0.5 V", {set(C::ApplySquare, {num(1000), num(2.5), num(-0.5)})}},
      {"APPLY:TRIANGLE MIN,MAX,DEF", {set(C::ApplyTriangle, {kMin, kMax, kDef})}},
      {"SOUR1:APPL:USER 10,100mV", {set(C::ApplyUser, {num(10), num(0.1)})}},
      {"APPL?;APPL:SIN 5", {ask(C::Apply), set(C::ApplySinusoid, {num(5)})}},
      {"APPL:SIN 1,2,3,4", {}, kNotAllowed},
      {"APPL:SIN 1,2V,3VPP", {}, kSuffix},
      {"APPL:SIN 1V", {}, kSuffix},
      {"APPL:SIN?", {}, kUndefined},
      {"APPL", {}, kUndefined},
      {"APPL:RAMP;:APPLY:DC DEF,DEF,0",
       {set(C::ApplyMissing), set(C::ApplyMissing, {kDef, kDef, num(0)})}},
      {"APPL:SAW", {}, kUndefined},

      // The long forms of other generators' levels and frequencies.
      {"VOLT:LEV:IMM:AMPL 2;OFFS 0.5;HIGH 3;LOW?",
       {set(C::Voltage, {num(2)}), set(C::VoltageOffset, {num(0.5)}), set(C::VoltageHigh, {num(3)}),
        ask(C::VoltageLow)}},
      {"SOUR:VOLT:LEVEL 1;:VOLT:IMM:AMPL?;:VOLT:AMPL MAX;:VOLT:LEV:OFFS? MIN",
       {set(C::Voltage, {num(1)}), ask(C::Voltage), set(C::Voltage, {kMax}),
        ask(C::VoltageOffset, {kMin})}},
      {"FREQ:CENT 5 KHZ;SPAN 2000;CENT?;:FREQ:CW 10;:FREQ:FIX?",
       {set(C::FrequencyCenter, {num(5000)}), set(C::FrequencySpan, {num(2000)}),
        ask(C::FrequencyCenter), set(C::Frequency, {num(10)}), ask(C::Frequency)}},
      {"FREQ:SPAN 10 V", {}, kSuffix},

      // The output limits below VOLTage, and the strict switch below SYSTem.
      {"VOLT:LIM:HIGH 3.3;LOW -500 MV;STAT ON;HIGH?;LOW? MIN;STAT?",
       {set(C::VoltageLimitHigh, {num(3.3)}), set(C::VoltageLimitLow, {num(-0.5)}),
        set(C::VoltageLimitState, {kOn}), ask(C::VoltageLimitHigh), ask(C::VoltageLimitLow, {kMin}),
        ask(C::VoltageLimitState)}},
      {"SOUR1:VOLTAGE:LIMIT:HIGH MAX;:SYST:LIM:STR 1;STR?;:SYSTEM:LIMIT:STRICT OFF",
       {set(C::VoltageLimitHigh, {kMax}), set(C::SystemLimitStrict, {kOn}),
        ask(C::SystemLimitStrict), set(C::SystemLimitStrict, {kOff})}},
      {"VOLT:LIM 3", {}, kUndefined},
      {"VOLT:LEV:LIM:HIGH 3", {}, kUndefined},
      {"VOLT:LIM:HIGH 3 HZ", {}, kSuffix},
      {"SYST:LIM:STR?;STR MIN", {ask(C::SystemLimitStrict)}, kCharacterData},

      // The SCPI status structures, and features this generator has with one value or not at all.
      {"SYST:ERR:ALL?;:STAT:OPER?;:STAT:OPER:COND?;ENAB 8;:STAT:QUES:EVEN?;ENAB?;:STAT:PRES",
       {ask(C::SystemErrorAll), ask(C::StatusOperationEvent), ask(C::StatusOperationCondition),
        set(C::StatusOperationEnable, {num(8)}), ask(C::StatusQuestionableEvent),
        ask(C::StatusQuestionableEnable), set(C::StatusPreset)}},
      {"STAT:OPER:ENAB", {}, kMissing},
      {"TRIG:SOUR IMM;:TRIG:SEQ:SOUR bus;:TRIG:SOUR?;*TRG",
       {set(C::TriggerSource, {word("IMM")}), set(C::TriggerSource, {word("BUS")}),
        ask(C::TriggerSource), set(C::Trg)}},
      {"FUNC:SQU:DCYC 50PCT;DCYC? MAX",
       {set(C::SquareDutyCycle, {num(50)}), ask(C::SquareDutyCycle, {kMax})}},
      {"BURS:STAT OFF;NCYC 10;:OUTP:TRIG 0;LOAD INF;:SYST:BEEP:STAT?;:SYST:BEEP",
       {set(C::BurstState, {kOff}), set(C::MissingBurst, {text("10")}),
        set(C::OutputTrigger, {kOff}), set(C::UnknownLoad, {text("INF")}),
        ask(C::SystemBeeperState), set(C::SystemBeep)}},
      {"PULS:PER 1MS;:FUNC:PULS:HOLD WIDT;:FUNC:RAMP:SYMM?;:SYST:COMM:RLST REM",
       {set(C::MissingPulse, {text("1")}), set(C::MissingPulse, {text("WIDT")}),
        ask(C::MissingRamp), set(C::SystemRemoteLocal, {word("REM")})}},

      // SEQuence.
      {"SEQ:LOAD \"demo.seq\";RUN;NEXT;STOP",
       {set(C::SequenceLoad, {text("demo.seq")}), set(C::SequenceRun), set(C::SequenceNext),
        set(C::SequenceStop)}},
      {"SEQUENCE:REPEAT off;REP ON;REP?;STAT?;LINE?",
       {set(C::SequenceRepeat, {kOff}), set(C::SequenceRepeat, {kOn}), ask(C::SequenceRepeat),
        ask(C::SequenceState), ask(C::SequenceLine)}},
      {"SEQ:RUN?", {}, kUndefined},
      {"SEQ:STAT ON", {}, kUndefined},
      {"SEQ:LOAD demo", {}, kDataType},
      {"SEQ:LOAD?", {}, kUndefined},

      // Compound paths: relative to the previous header less its last node, ':' back to the
      // root, common commands leave the path alone.
      {"SOUR:FREQ 1;VOLT 2", {set(C::Frequency, {num(1)}), set(C::Voltage, {num(2)})}},
      {"FREQ:STAR 100;STOP 1000",
       {set(C::FrequencyStart, {num(100)}), set(C::FrequencyStop, {num(1000)})}},
      {"FREQ:STAR 1;*CLS;STOP 2",
       {set(C::FrequencyStart, {num(1)}), set(C::Cls), set(C::FrequencyStop, {num(2)})}},
      {"FREQ:STAR 1;:VOLT 2", {set(C::FrequencyStart, {num(1)}), set(C::Voltage, {num(2)})}},
      // Not below the current path: looked up from the root as well, as scripts expect.
      {"FREQ:STAR 1;VOLT 2", {set(C::FrequencyStart, {num(1)}), set(C::Voltage, {num(2)})}},
      {"FUNC SIN;FREQ 7 KHZ;VOLT 4;VOLT:OFFS 0.5;OUTP ON",
       {set(C::Function, {word("SINUSOID")}), set(C::Frequency, {num(7000)}),
        set(C::Voltage, {num(4)}), set(C::VoltageOffset, {num(0.5)}), set(C::Output, {kOn})}},
      {"SWE:TIME 1;STAR 5", {set(C::SweepTime, {num(1)}), set(C::FrequencyStart, {num(5)})}},
      {"VOLT 1;OFFS 2", {set(C::Voltage, {num(1)})}, kUndefined},
      {"VOLT:OFFS 1;UNIT VPP",
       {set(C::VoltageOffset, {num(1)}), set(C::VoltageUnit, {word("VPP")})}},
      {"SYST:ERR?;VERS?", {ask(C::SystemErrorNext), ask(C::SystemVersion)}},
      {"SYST:ERR:NEXT?;COUN?", {ask(C::SystemErrorNext), ask(C::SystemErrorCount)}},
      {"SYST:ERR?;COUN?", {ask(C::SystemErrorNext)}, kUndefined},
      {"SOUR:FREQ 1;SYST:VERS?", {set(C::Frequency, {num(1)}), ask(C::SystemVersion)}},
      {"SOUR:FREQ 1;:SYST:VERS?", {set(C::Frequency, {num(1)}), ask(C::SystemVersion)}},
      {"SWE:STAT ON;FREQ 5", {set(C::SweepState, {kOn}), set(C::Frequency, {num(5)})}},
      {"SWE:STAT ON;NOPE 5", {set(C::SweepState, {kOn})}, kUndefined},

      // Two queries on one line.
      {"*IDN?;SYST:ERR?", {ask(C::Idn), ask(C::SystemErrorNext)}},
      {"FREQ?;VOLT?", {ask(C::Frequency), ask(C::Voltage)}},

      // Parameter counts.
      {"*RST 1", {}, kNotAllowed},
      {"*IDN? 1", {}, kNotAllowed},
      {"*CLS *RST", {}, kNotAllowed},
      {"*RST ,", {}, kNotAllowed},
      {"FREQ", {}, kMissing},
      {"FREQ;VOLT 1", {}, kMissing},
      {"*ESE", {}, kMissing},
      {"FREQ 1,2", {}, kNotAllowed},
      {"FREQ 1,", {}, kNotAllowed},
      {"APPL:SIN 1,", {}, kMissing},
      {"APPL:SIN 1,,2", {}, kMissing},
      {"FREQ ,1", {}, kMissing},

      // White space and empty units.
      {"", {}},
      {";;", {}},
      {"  ;\t; ", {}},
      {"\t*CLS\t;\t*RST  ", {set(C::Cls), set(C::Rst)}},
      {"*CLS ;; *RST;", {set(C::Cls), set(C::Rst)}},
      {"FREQ\t1000", {set(C::Frequency, {num(1000)})}},
      {"APPL:SIN 1 , 2 ,\t3 ", {set(C::ApplySinusoid, {num(1), num(2), num(3)})}},

      // Garbage; an error ends the message, the units before it are kept.
      {"1234", {}, kSyntax},
      {"\"FREQ\"", {}, kSyntax},
      {":", {}, kSyntax},
      {"FREQ:", {}, kSyntax},
      {"FREQ::STAR 1", {}, kSyntax},
      {"*", {}, kSyntax},
      {"**IDN?", {}, kSyntax},
      {":*IDN?", {}, kSyntax},
      {"?", {}, kSyntax},
      {"FREQ ?", {}, kSyntax},
      {"FREQ (1)", {}, kSyntax},
      {"\xff", {}, kSyntax},
      {"FREQ #H10", {}, kDataType},
      {"FREQ,1", {}, kSeparator},
      {"FREQ 1 2", {}, kSeparator},
      {"*IDN?x", {}, kSeparator},
      {"FREQ?:STAR", {}, kSeparator},
      {"*IDN?\r", {}, kSeparator},
      {"FREQ 1;nonsense", {set(C::Frequency, {num(1)})}, kUndefined},
      {"*CLS;FREQU 1;*RST", {set(C::Cls)}, kUndefined},
      {"*CLS;FREQ 1.2.3;*RST", {set(C::Cls)}, kInNumber},
  };
  // Expectations do not stop the loop, so one run shows each row that fails, with its line.
  for (const Case& c : cases) {
    // Whole messages are compared, so a row without an error also fails when the parser reports
    // one.
    const Message expected{c.units, c.error};
    EXPECT_EQ(parseMessage(c.line), expected) << "line: " << c.line;
  }
}

TEST(ParseMessage, IgnoresTheProcessLocale) {
  // Copied into a string, because the next setlocale call may overwrite the text this pointer
  // leads to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A null result leaves the locale as it was, so the skip has nothing to restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const Message point = parseMessage("FREQ 2.5KHZ;VOLT 1.25E-1");
  // The comma must go on separating values, even where it is the decimal sign: this reads as 2 and
  // 5, one value too many for FREQ.
  const Message comma = parseMessage("FREQ 2,5");
  // Restored before the checks, so that the tests after this one run in the old locale whatever
  // the outcome here.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(point, (Message{{set(C::Frequency, {num(2500)}), set(C::Voltage, {num(0.125)})}}));
  EXPECT_EQ(comma, (Message{{}, kNotAllowed}));
}

// Lines as long as a connection hands over (64 KiB), each shaped to make a slow or deep parse
// show.
TEST(ParseMessage, ReadsLongLines) {
  constexpr std::size_t kLength = 64 * 1024;

  std::string clears;
  while (clears.size() + 5 <= kLength) clears += "*CLS;";
  const Message manyUnits = parseMessage(clears);
  // 65536 / 5 is 13107 with one byte left over. The last semicolon is followed by nothing, and an
  // empty unit adds none to the count.
  EXPECT_EQ(manyUnits.units.size(), kLength / 5);
  EXPECT_FALSE(manyUnits.error.has_value());

  // The first unit takes 11 bytes and each further one 7, so 9360 are added and 9361 expected.
  // `startCount` begins at 1 for the first.
  std::string starts = "FREQ:STAR 1";
  std::size_t startCount = 1;
  for (; starts.size() + 7 <= kLength; ++startCount) starts += ";STAR 1";
  const Message samePath = parseMessage(starts);
  // Each STAR is looked up below FREQ, and the path must stay there: if it grew with every unit,
  // the later headers would no longer be found.
  EXPECT_EQ(samePath.units.size(), startCount);
  EXPECT_EQ(samePath.units.back(), set(C::FrequencyStart, {num(1)}));
  EXPECT_FALSE(samePath.error.has_value());

  // 0.000...01 with 65000 zeros, times 10^65001.
  const std::string longNumber = "FREQ 0." + std::string(65000, '0') + "1e65001";
  // Taken alone, the digits would underflow to 0 and the power of ten would overflow, so the two
  // have to be brought together before the range is judged. The result is exactly 1.
  EXPECT_EQ(parseMessage(longNumber), (Message{{set(C::Frequency, {num(1)})}}));

  // The 20 bytes spared leave room for the header and both quotes, so the line stays within 64
  // KiB.
  const std::string name(kLength - 20, 'a');
  EXPECT_EQ(parseMessage("FUNC:USER \"" + name + "\""),
            (Message{{set(C::FunctionUser, {text(name)})}}));
  // The same line without its closing quote: the parser reaches the end and reports the open
  // string.
  EXPECT_EQ(parseMessage("FUNC:USER \"" + name), (Message{{}, kString}));

  // 65516 quotes, an even number, which matters: between the outer quotes they pair up to 32758
  // single ones. With an odd number the last would pair with the closing quote and leave the
  // string open.
  const std::string quotes(kLength - 20, '"');
  EXPECT_EQ(parseMessage("FUNC:USER \"" + quotes + "\""),
            (Message{{set(C::FunctionUser, {text(std::string(quotes.size() / 2, '"'))})}}));

  // 65526 letters K after the number are read as one suffix, which is no unit of a frequency.
  EXPECT_EQ(parseMessage("FREQ 1" + std::string(kLength - 10, 'K')), (Message{{}, kSuffix}));
  // A header of one endless name has to fail as undefined, like any short unknown one.
  EXPECT_EQ(parseMessage(std::string(kLength - 10, 'F') + " 1"), (Message{{}, kUndefined}));
  // White space before a suffix may be of any length; the multiplier still applies, so 1 kHz gives
  // 1000.
  EXPECT_EQ(parseMessage("FREQ 1" + std::string(kLength - 10, ' ') + "kHz"),
            (Message{{set(C::Frequency, {num(1000)})}}));
}

}  // namespace

}  // namespace fgx01::scpi
