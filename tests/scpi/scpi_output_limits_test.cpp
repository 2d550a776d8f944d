#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "scpi_panel_fixture.h"
#include "support/recorded_reports.h"

namespace fgx01 {

// The output limits over SCPI, on a real main window over a recording bus: the limits' own
// settings and queries, settings a limit cuts (what is sent, what the queue says), and the strict
// switch, under which such a setting is refused and nothing changes.
//
// Offset codes step by 2.5 V / 127 = 19.685 mV with code 127 at 0 V. A cut amplitude keeps the
// offset and is twice the room to the nearer limit, rounded down to 10 mV; a cut offset (the
// amplitude unchanged) moves to the farthest code that keeps the peaks inside.
namespace {

const char* const kHighLimitTooClose =
    "-221,\"Settings conflict - the high limit must be at least 0.2 V above the low limit\"";
const char* const kBeyondReach =
    "-222,\"Data out of range - the limits lie between -7.50 V and +7.50 V\"";

std::string cutError(const std::string& text) {
  return "-222,\"Data out of range - " + text + "\"";
}

struct LimitQueryCase {
  const char* name;
  std::vector<std::string> before;
  std::string query;
  std::string reply;
  std::vector<std::string> errors = {};
};

void PrintTo(const LimitQueryCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiLimitQuery : public ScpiPanelTest,
                       public ::testing::WithParamInterface<LimitQueryCase> {};

TEST_P(ScpiLimitQuery, AnswersTheLimitsHeld) {
  const LimitQueryCase& c = GetParam();
  startWithServer();
  for (const std::string& line : c.before) send(line);
  EXPECT_EQ(ask(c.query), c.reply);
  EXPECT_EQ(errors(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScpiLimitQuery,
    ::testing::Values(
        LimitQueryCase{"off at the generator's reach at start",
                       {},
                       "VOLT:LIM:HIGH?;LOW?;STAT?;:SYST:LIM:STR?",
                       "+7.5000E+00;-7.5000E+00;0;0"},
        // Some setting must fit: 0.2 Vpp about an offset of 2.5 V reaches 2.4 V at the nearer peak.
        LimitQueryCase{"MIN and MAX are the farthest a setting still fits",
                       {},
                       "VOLT:LIM:HIGH? MIN;HIGH? MAX;LOW? MIN;LOW? MAX",
                       "-2.4000E+00;+7.5000E+00;-7.5000E+00;+2.4000E+00"},
        LimitQueryCase{"set and read back, any form",
                       {"SOUR:VOLT:LIM:HIGH 3.3;LOW -500 MV;STAT ON", "SYST:LIM:STR 1"},
                       "VOLT:LIM:HIGH?;LOW?;STAT?;:SYST:LIM:STR?",
                       "+3.3000E+00;-5.0000E-01;1;1",
                       // The 5 Vpp about 0 V held at start.
                       {cutError("amplitude cut to 1.00 Vpp by the low limit -0.50 V")}},
        LimitQueryCase{"switched off again",
                       {"VOLT:LIM:STAT ON;:SYST:LIM:STR ON", "VOLT:LIM:STAT 0;:SYST:LIM:STR OFF"},
                       "VOLT:LIM:STAT?;:SYST:LIM:STR?",
                       "0;0"},
        LimitQueryCase{"MIN of the high limit, MAX of the low one",
                       {"VOLT:LIM:HIGH MIN"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "-2.4000E+00;-7.5000E+00"},
        LimitQueryCase{
            "MAX of the low limit", {"VOLT:LIM:LOW MAX"}, "VOLT:LIM:LOW?", "+2.4000E+00"},
        LimitQueryCase{"DEF is the generator's reach",
                       {"VOLT:LIM:HIGH 2;LOW -2", "VOLT:LIM:HIGH DEF;LOW DEF"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "+7.5000E+00;-7.5000E+00"},
        LimitQueryCase{"a low limit above the high one changes nothing",
                       {"VOLT:LIM:HIGH 1", "VOLT:LIM:LOW 1.5"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "+1.0000E+00;-7.5000E+00",
                       {kHighLimitTooClose}},
        LimitQueryCase{"less than 0.2 V between them changes nothing",
                       {"VOLT:LIM:LOW 1", "VOLT:LIM:HIGH 1.15"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "+7.5000E+00;+1.0000E+00",
                       {kHighLimitTooClose}},
        LimitQueryCase{"exactly 0.2 V between them is taken",
                       {"VOLT:LIM:LOW 1", "VOLT:LIM:HIGH 1.2"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "+1.2000E+00;+1.0000E+00"},
        LimitQueryCase{"MIN of the high limit below a raised low one",
                       {"VOLT:LIM:LOW 0", "VOLT:LIM:HIGH MIN"},
                       "VOLT:LIM:HIGH?",
                       "+7.5000E+00",
                       {kHighLimitTooClose}},
        LimitQueryCase{"beyond the generator's reach changes nothing",
                       {"VOLT:LIM:HIGH 8", "VOLT:LIM:LOW -7.6"},
                       "VOLT:LIM:HIGH?;LOW?",
                       "+7.5000E+00;-7.5000E+00",
                       {kBeyondReach, kBeyondReach}},
        LimitQueryCase{"*RST keeps the limits and the strict switch",
                       {"VOLT:LIM:HIGH 3;LOW -3;STAT ON;:SYST:LIM:STR ON", "*RST"},
                       "VOLT:LIM:HIGH?;LOW?;STAT?;:SYST:LIM:STR?;:VOLT?",
                       "+3.0000E+00;-3.0000E+00;1;1;+5.0000E+00"},
        LimitQueryCase{"*RST's amplitude is cut by limits that stay",
                       {"VOLT 1", "VOLT:LIM:HIGH 1;LOW -1;STAT ON", "*RST"},
                       "VOLT?;VOLT:OFFS?;VOLT:LIM:STAT?",
                       "+2.0000E+00;+0.0000E+00;1",
                       {cutError("amplitude cut to 2.00 Vpp by the high limit +1.00 V")}},
        LimitQueryCase{"a recalled preset is cut",
                       {"VOLT 5", "*SAV 1", "VOLT 1", "VOLT:LIM:HIGH 1;LOW -1;STAT ON", "*RCL 1"},
                       "VOLT?;OUTP?",
                       "+2.0000E+00;0",
                       {cutError("amplitude cut to 2.00 Vpp by the high limit +1.00 V")}}));

// A setting that a limit cuts: the queue names the limit, the generator gets (and the queries
// answer) the setting cut, and the wire carries what the cut setting itself would have sent with
// the limits off.
struct CutCase {
  const char* name;
  std::vector<std::string> before;  // after FUNC SIN;OUTP ON, with the limits off
  std::string limits;               // sets the limits; cuts nothing
  std::string line;
  std::string query;
  std::string reply;
  std::vector<std::string> errors;
  std::string sameAs;  // sent with the limits off from the same start, ends with the same packet
};

void PrintTo(const CutCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiLimitCut : public ScpiPanelTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  void startAt(const CutCase& c) {
    send("FUNC SIN;OUTP ON");
    for (const std::string& line : c.before) send(line);
  }
};

TEST_P(ScpiLimitCut, CutsToTheNearestSettingInsideAndSaysSo) {
  const CutCase& c = GetParam();
  startWithServer();
  startAt(c);
  send(c.limits);
  ASSERT_TRUE(errors().empty());
  bus.writes.clear();
  send(c.line);
  const std::vector<Bytes> cut = reports();
  EXPECT_EQ(errors(), c.errors);
  EXPECT_EQ(ask(c.query), c.reply);
  ASSERT_FALSE(cut.empty());

  send("VOLT:LIM:STAT OFF;*RST");
  startAt(c);
  bus.writes.clear();
  send(c.sameAs);
  const std::vector<Bytes> unlimited = reports();
  ASSERT_FALSE(unlimited.empty());
  EXPECT_EQ(cut.back(), unlimited.back());
  EXPECT_TRUE(errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScpiLimitCut,
    ::testing::Values(
        CutCase{"an amplitude above the high limit",
                {"VOLT 1"},
                "VOLT:LIM:HIGH 1;LOW -1;STAT ON",
                "VOLT 5",
                "VOLT?;VOLT:OFFS?",
                "+2.0000E+00;+0.0000E+00",
                {cutError("amplitude cut to 2.00 Vpp by the high limit +1.00 V")},
                "VOLT 2"},
        CutCase{"an amplitude below the low limit",
                {"VOLT 1"},
                "VOLT:LIM:LOW -1;STAT ON",
                "VOLT 5",
                "VOLT?",
                "+2.0000E+00",
                {cutError("amplitude cut to 2.00 Vpp by the low limit -1.00 V")},
                "VOLT 2"},
        CutCase{"beyond the generator and the limit: both said",
                {"VOLT 1"},
                "VOLT:LIM:HIGH 1;LOW -1;STAT ON",
                "VOLT 20",
                "VOLT?",
                "+2.0000E+00",
                {"-222,\"Data out of range - limited to 10 Vpp\"",
                 cutError("amplitude cut to 2.00 Vpp by the high limit +1.00 V")},
                "VOLT 2"},
        // 1 Vpp leaves the offset 0.5 V below the high limit: code 127 + 25 (0.4921 V).
        CutCase{"an offset moves as far as the amplitude lets it",
                {"VOLT 1"},
                "VOLT:LIM:HIGH 1;LOW -1;STAT ON",
                "VOLT:OFFS 2",
                "VOLT?;VOLT:OFFS?",
                "+1.0000E+00;+4.9213E-01",
                {cutError("offset moved to +0.49 V by the high limit +1.00 V")},
                "VOLT:OFFS 0.4921"},
        // The low level -1 V stays: 4 Vpp about code 178 (1.0039 V), cut to 2 * 0.9961 V.
        CutCase{"a high level",
                {"VOLT 2"},
                "VOLT:LIM:HIGH 2;STAT ON",
                "VOLT:HIGH 3",
                "VOLT?;VOLT:OFFS?",
                "+1.9900E+00;+1.0039E+00",
                {cutError("amplitude cut to 1.99 Vpp by the high limit +2.00 V")},
                "VOLT:OFFS 1;VOLT 1.99"},
        // 1 V is code 178 (1.0039 V): 2 * (3.3 - 1.0039) = 4.592 V, 4.59 Vpp.
        CutCase{"APPLy",
                {"VOLT 1"},
                "VOLT:LIM:HIGH 3.3;LOW -3.3;STAT ON",
                "APPL:SIN 7 KHZ,6,1",
                "APPL?",
                "\"SIN +7.00000000E+03,+4.5900E+00,+1.0039E+00\"",
                {cutError("amplitude cut to 4.59 Vpp by the high limit +3.30 V")},
                "APPL:SIN 7 KHZ,4.59,1"},
        CutCase{"limits switched on while the output is beyond them",
                {},
                "VOLT:LIM:HIGH 2;LOW -2",
                "VOLT:LIM:STAT ON",
                "VOLT?",
                "+4.0000E+00",
                {cutError("amplitude cut to 4.00 Vpp by the high limit +2.00 V")},
                "VOLT 4"},
        // 2 Vpp about 1.0039 V: 2 * (1.5 - 1.0039) = 0.992 V, 0.99 Vpp.
        CutCase{"a high limit lowered below the output",
                {"VOLT 2;VOLT:OFFS 1"},
                "VOLT:LIM:STAT ON",
                "VOLT:LIM:HIGH 1.5",
                "VOLT?;VOLT:OFFS?",
                "+9.9000E-01;+1.0039E+00",
                {cutError("amplitude cut to 0.99 Vpp by the high limit +1.50 V")},
                "VOLT 0.99"},
        CutCase{"inside the limits nothing is cut",
                {"VOLT 1"},
                "VOLT:LIM:HIGH 3;LOW -3;STAT ON",
                "VOLT 4",
                "VOLT?",
                "+4.0000E+00",
                {},
                "VOLT 4"}));

// Under SYSTem:LIMit:STRict ON a level beyond a limit or beyond the generator's range is refused:
// -222 naming it, nothing sent, nothing changed.
struct StrictCase {
  const char* name;
  std::string line;
  std::string error;
};

void PrintTo(const StrictCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiStrictLimits : public ScpiPanelTest, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(ScpiStrictLimits, RefuseAndChangeNothing) {
  const StrictCase& c = GetParam();
  startWithServer();
  // Preset 1 holds 5 Vpp; the output is 2 Vpp about 0 V, inside limits of +-1.5 V.
  send("FUNC SIN;OUTP ON");
  send("*SAV 1");
  send("VOLT 2");
  send("VOLT:LIM:HIGH 1.5;LOW -1.5;STAT ON;:SYST:LIM:STR ON");
  ASSERT_TRUE(errors().empty());
  const std::string held = ask("APPL?;:OUTP?;:VOLT:HIGH?;LOW?");
  bus.writes.clear();
  send(c.line);
  EXPECT_THAT(reports(), ::testing::IsEmpty());
  EXPECT_EQ(errors(), std::vector<std::string>{c.error});
  EXPECT_EQ(ask("APPL?;:OUTP?;:VOLT:HIGH?;LOW?"), held);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScpiStrictLimits,
    ::testing::Values(StrictCase{"an amplitude beyond the limits", "VOLT 5",
                                 cutError("beyond the high limit +1.50 V")},
                      StrictCase{"an offset beyond the high limit", "VOLT:OFFS 1",
                                 cutError("beyond the high limit +1.50 V")},
                      StrictCase{"an offset beyond the low limit", "VOLT:OFFS -1",
                                 cutError("beyond the low limit -1.50 V")},
                      StrictCase{"a low level", "VOLT:LOW -2",
                                 cutError("beyond the low limit -1.50 V")},
                      StrictCase{"APPLy, frequency and all", "APPL:SIN 7 KHZ,4",
                                 cutError("beyond the high limit +1.50 V")},
                      StrictCase{"a preset", "*RCL 1", cutError("beyond the high limit +1.50 V")},
                      StrictCase{"an amplitude beyond the generator", "VOLT 20",
                                 cutError("beyond the generator's range 0.2 to 10 Vpp")},
                      StrictCase{"an offset beyond the generator", "VOLT:OFFS -3",
                                 cutError("beyond the generator's range -2.5 to 2.5 V")},
                      // With the low level at -1 V the high one may go from -0.8 V (0.2 Vpp) to 6 V
                      // (2.5 V of offset).
                      StrictCase{"a high level beyond the generator", "VOLT:HIGH 8",
                                 cutError("beyond the generator's range -0.8 to 6 V")},
                      StrictCase{"APPLy's amplitude beyond the generator", "APPL:SIN 7 KHZ,12",
                                 cutError("beyond the generator's range 0.2 to 10 Vpp")}));

TEST_F(ScpiPanelTest, StrictWithTheLimitsOffRefusesOnlyWhatTheGeneratorCannotMake) {
  startWithServer();
  send("FUNC SIN;OUTP ON;:SYST:LIM:STR ON");
  bus.writes.clear();
  send("VOLT 20");
  EXPECT_THAT(reports(), ::testing::IsEmpty());
  EXPECT_EQ(errors(),
            std::vector<std::string>{cutError("beyond the generator's range 0.2 to 10 Vpp")});
  send("VOLT 10;VOLT:OFFS 2.5");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(ask("VOLT?;VOLT:OFFS?"), "+1.0000E+01;+2.5000E+00");
}

TEST_F(ScpiPanelTest, StrictLimitsTakeASettingInsideThem) {
  startWithServer();
  send("FUNC SIN;OUTP ON;:VOLT 1;:VOLT:LIM:HIGH 1.5;LOW -1.5;STAT ON;:SYST:LIM:STR ON");
  bus.writes.clear();
  send("VOLT 3");
  EXPECT_EQ(reports().size(), 1u) << "one level packet";
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(ask("VOLT?"), "+3.0000E+00");
}

}  // namespace

// Limits that cannot be stored for the next run still protect this one: they hold, the cut they
// make is told, and so is the file that refused them.
TEST_F(ScpiPanelTest, LimitsThatCannotBeStoredHoldAndSaySo) {
  startWithServer();
  send("FUNC SIN;OUTP ON;:VOLT 5;:VOLT:LIM:HIGH 1;LOW -1");
  ASSERT_TRUE(errors().empty());
  // A folder in the file's place stops the write whoever runs the test (root is not bound by a
  // read-only file).
  const QString settings = folders.settings + "/FGX01.ini";
  ASSERT_TRUE(QFile::remove(settings));
  ASSERT_TRUE(QDir().mkdir(settings));
  bus.writes.clear();
  send("VOLT:LIM:STAT ON");
  EXPECT_EQ(ask("VOLT:LIM:STAT?;:VOLT?"), "1;+2.0000E+00");
  const std::vector<std::string> queued = errors();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], cutError("amplitude cut to 2.00 Vpp by the high limit +1.00 V"));
  EXPECT_THAT(queued[1], ::testing::StartsWith("-200,\"Execution error - The output limits hold "
                                               "until the program ends but are not stored: "));
  EXPECT_FALSE(reports().empty()) << "the cut level packet";
}

}  // namespace fgx01
