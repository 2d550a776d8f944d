/*
 * Sends SCPI lines to the program's server over sockets and compares the reports on the recording
 * bus, the window's state and the error queue with what each line should cause. Two tables hold
 * the single settings and queries: a row's setup lines run first, then its own line, and the
 * errors are read last. The other tests take presets, sweeps, over-long lines, other users and
 * connection limits. The server runs from the test's event loop, so waits for it poll through
 * QTest::qWaitFor instead of blocking.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "scpi/scpi_server.h"
#include "scpi/scpi_service.h"
#include "scpi_panel_fixture.h"
#include "support/other_user.h"
#include "support/recorded_reports.h"

namespace fgx01 {

// SCPI commands over a real socket, run on a real main window over a recording bus: what each
// line sends, what the panel shows, and what the error queue holds afterwards.
namespace {

// In a child process as another user: connects to the port, asks *IDN?, and tells whether the
// server closed the connection without an answer (exit 0), answered (1) or could not be reached.
// With `fromServerPort` the client first binds the server's own port number on 127.0.0.2, so
// that both ends of its connection have the same two port numbers as the server's end.
int askAsOtherUser(quint16 port, bool fromServerPort = false) {
  // The child is a copy of the whole test process, so it leaves through _exit, which skips the
  // exit handlers and static destructors inherited from the parent. Its exit code is the one
  // result it hands back.
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Groups first, then the group ID, then the user ID: once the process has given up root it may
    // no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      ::_exit(120);
    }
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
    if (fromServerPort && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::_exit(123);
    }
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(121);
    // Shorter than the parent's 15 s, so that a silent server ends as exit code 122 here and not
    // as a timeout there.
    const timeval wait{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // The server may have closed already; without MSG_NOSIGNAL the child could die of SIGPIPE,
    // which the parent would report as -1.
    static_cast<void>(::send(s, "*IDN?\n", 6, MSG_NOSIGNAL));
    char reply[64];
    // A close shows in two ways: 0 at an orderly end of the stream, or ECONNRESET, as when the
    // server closes with *IDN? still unread. Both count as closed without an answer.
    const ssize_t n = ::recv(s, reply, sizeof reply, 0);
    ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : n > 0 ? 1 : 122);
  }
  // The server needs the event loop while the child waits for it.
  int status = 0;
  pid_t done = 0;
  // With WNOHANG waitpid returns 0 while the child runs, so the server gets its turns between
  // polls. After 15 s `done` is still 0 and the result is -1.
  static_cast<void>(
      QTest::qWaitFor([&] { return (done = ::waitpid(child, &status, WNOHANG)) == child; }, 15000));
  if (done != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Read low byte first, as the frequency words are decoded further down, this is 0x263AB0 =
// 2505392, and 2505392 x 12e6 / 2^32 is about 6999.98 Hz.
Bytes frequencyAt7k() {
  return frequencyReport(0xB0, 0x3A, 0x26);
}
Bytes frequencyAt100k() {
  return frequencyReport(0x20, 0x22, 0x22, 0x02);
}

// One row of the settings table. The `before` lines must queue no error; `sent` and `errors` are
// what `line` alone causes, in order, and an empty list means nothing at all.
struct SettingCase {
  const char* name;
  std::vector<std::string> before;
  std::string line;
  std::vector<Bytes> sent;
  std::vector<std::string> errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SettingCase.
void PrintTo(const SettingCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiSetting : public ScpiPanelTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ScpiSetting, ReachesTheGeneratorAsThePanelWould) {
  const SettingCase& c = GetParam();
  startWithServer();
  for (const std::string& line : c.before) send(line);
  // Checks the queue and empties it: an error left by the setup would otherwise be counted against
  // the line under test.
  ASSERT_TRUE(errors().empty());
  bus.writes.clear();
  send(c.line);
  EXPECT_EQ(reports(), c.sent);
  EXPECT_EQ(errors(), c.errors);
}

// The level reports differ by setting: the second argument goes from 121 at 5 Vpp to 97 at 4 Vpp,
// the fourth is 0 with the output off, and the last is 1 for a sine, 2 for a square and 6 for a
// sweep. A frequency out of range is limited, sent and reported: 500 kHz on a square sends the 100
// kHz word with -222, and 0.01 Hz sends the word 0x10 = 16, 16 x 12e6 / 2^32 = 0.0447 Hz. A
// waveform the generator lacks sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ScpiSetting,
    ::testing::Values(
        SettingCase{"function and output",
                    {},
                    "FUNC SIN;OUTP ON",
                    {frequencyReport(0x20, 0x76, 0x05), levelReport(127, 121, 0, 1, 1)},
                    {}},
        SettingCase{"7 kHz, not the top of its range",
                    {"FUNC SIN;OUTP ON", "FREQ 1000"},
                    "FREQ 7000",
                    {frequencyAt7k(), levelReport(127, 121, 0, 1, 1)},
                    {}},
        SettingCase{"suffix and optional node",
                    {"FUNC SIN;OUTP ON"},
                    "SOUR:FREQ 7 KHZ",
                    {frequencyAt7k(), levelReport(127, 121, 0, 1, 1)},
                    {}},
        SettingCase{"square above its limit",
                    {"FUNC SQU", "OUTP ON"},
                    "FREQ 500 KHZ",
                    {frequencyAt100k(), levelReport(127, 121, 0, 1, 2)},
                    {"-222,\"Data out of range - limited to 100000 Hz\""}},
        SettingCase{"output off: one level packet",
                    {"FUNC SIN;OUTP ON"},
                    "OUTP OFF",
                    {levelReport(127, 121, 0, 0, 1)},
                    {}},
        SettingCase{"amplitude: one level packet",
                    {"FUNC SIN;OUTP ON"},
                    "VOLT 4",
                    {levelReport(127, 97, 0, 1, 1)},
                    {}},
        SettingCase{
            "apply", {}, "APPL:SIN 7 KHZ,4", {frequencyAt7k(), levelReport(127, 97, 0, 1, 1)}, {}},
        SettingCase{"a waveform it does not have",
                    {"FUNC SIN;OUTP ON"},
                    "FUNC RAMP",
                    {},
                    {"-224,\"Illegal parameter value - not a waveform of this generator\""}},
        SettingCase{"output on at start: the sine is armed",
                    {},
                    "OUTP ON",
                    {kOneKilohertz, kSineLevel},
                    {}},
        SettingCase{
            "after *RST a frequency, then the output: a sine at that frequency",
            {"APPL:TRI 7 KHZ,4", "*RST"},
            "FREQ 7000;OUTP ON",
            // The frequency with the output off: a level packet that keeps it off.
            {levelReport(127, 121, 0, 0, 3), frequencyAt7k(), levelReport(127, 121, 0, 1, 1)},
            {}},
        SettingCase{"after a sweep is switched off a frequency is taken",
                    {"FUNC SIN;OUTP ON", "SWE:STAT ON", "SWE:STAT OFF", "OUTP ON"},
                    "FREQ 7000",
                    {frequencyAt7k(), levelReport(127, 121, 0, 1, 1)},
                    {}},
        SettingCase{"after *RST a sweep is gone",
                    {"SWE:STAT ON", "*RST", "OUTP ON"},
                    "FREQ 7000",
                    {frequencyAt7k(), levelReport(127, 121, 0, 1, 1)},
                    {}},
        SettingCase{"a sweep switched off starts again",
                    {"SWE:STAT ON", "SWE:STAT OFF"},
                    "SWE:STAT ON",
                    {kLinearSweep, levelReport(127, 121, 1, 1, 6)},
                    {}},
        SettingCase{"below the lowest frequency: the smallest word, not 0",
                    {"FUNC SIN;OUTP ON"},
                    "FREQ 0.01",
                    {frequencyReport(0x10, 0, 0), levelReport(127, 121, 0, 1, 1)},
                    {"-222,\"Data out of range - limited to 0.044703483581543 Hz\""}},
        SettingCase{"a ramp by APPLy, as by FUNCtion",
                    {"FUNC SIN;OUTP ON"},
                    "APPL:RAMP 1000",
                    {},
                    {"-224,\"Illegal parameter value - not a waveform of this generator\""}},
        SettingCase{"undefined header", {}, "FREQU 5", {}, {"-113,\"Undefined header\""}}));

// The program's main() listens with the service the assembly hands back: it is the window's one
// SCPI service, and it serves.
TEST_F(ScpiPanelTest, TheAssemblyHandsBackTheServiceItBuilt) {
  startConnected();
  ASSERT_NE(scpi, nullptr);
  // Comparing with a list of one checks two things: the service handed back belongs to the window,
  // and no second one does.
  EXPECT_EQ(window->findChildren<ScpiService*>(), QList<ScpiService*>{scpi});
  listen();
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION);
}

TEST_F(ScpiPanelTest, ThePanelShowsWhatWasSet) {
  startWithServer();
  send("APPL:SQU 2 KHZ,4,-1");
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked());
  // After *RST, at 1 kHz, the code is 5, as the preset test checks, so 2 kHz has to move the range
  // as well.
  EXPECT_EQ(state().rangeCode, 6);
  EXPECT_EQ(state().frequencySetting, 2000);
  EXPECT_EQ(state().amplitudeSetting, 4);
  EXPECT_EQ(controls.Image5->lastText().trimmed(), "2000.0 Hz");
  // -1 V is offset code 76, which the panel holds: (76 - 127) x 2.5 / 127 = -1.0039 V.
  EXPECT_EQ(ask("APPL?"), "\"SQU +2.00000000E+03,+4.0000E+00,-1.0039E+00\"");
  EXPECT_EQ(ask("FREQ?;VOLT?;OUTP?"), "+2.00000000E+03;+4.0000E+00;1");
}

TEST_F(ScpiPanelTest, WithoutAGeneratorThePanelChangesAndTheQueueSaysSo) {
  // Not startConnected(): the window comes up without a generator, and a setting can change the
  // panel alone.
  start();
  runStartupTicks();
  listen();
  send("FREQ 2000");
  EXPECT_EQ(state().frequencySetting, 2000);
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_EQ(errors(),
            (std::vector<std::string>{"-241,\"Hardware missing - no generator is connected\""}));
  EXPECT_EQ(ask("SYST:CONN?"), "0");
}

TEST_F(ScpiPanelTest, ResetAndPresets) {
  startWithServer();
  send("APPL:TRI 7 KHZ,4");
  send("*SAV 3");
  send("*RST");
  // These differ from the preset in frequency, amplitude and waveform, so the recall below cannot
  // pass by leaving everything as it was.
  EXPECT_EQ(ask("OUTP?;FREQ?;VOLT?;FUNC?"), "0;+1.00000000E+03;+5.0000E+00;SIN");
  EXPECT_EQ(state().rangeCode, 5);
  bus.writes.clear();
  send("*RCL 3");
  EXPECT_EQ(ask("OUTP?;FREQ?;VOLT?;FUNC?"), "0;+7.00000000E+03;+4.0000E+00;TRI")
      << "recalled with the output off";
  // Byte 2 tells the packets apart, 5 for level and 2 for frequency. It is asserted first, because
  // byte 8 is the output flag in a level packet.
  for (const Bytes& report : reports()) {
    ASSERT_EQ(report[2], 5) << "level packets only";
    EXPECT_EQ(report[8], 0) << "the output stays off";
  }
  bus.writes.clear();
  send("OUTP ON");
  // The recalled 7 kHz reaches the generator only now, since the recall sent no frequency packet
  // while the output was off.
  EXPECT_EQ(reports(), (std::vector<Bytes>{frequencyAt7k(), levelReport(127, 97, 0, 1, 3)}));
  send("*RCL 4");
  EXPECT_EQ(errors(), (std::vector<std::string>{"-221,\"Settings conflict - preset 4 is empty\""}));
}

TEST_F(ScpiPanelTest, ALogarithmicSweepDownIsWhatThePanelWouldSend) {
  startWithServer();
  // STOP is found below FREQ, where STAR left the path; the colon returns to the root for SWE,
  // below which SPAC and STAT follow. STAT ON comes last, once the sweep's values are set.
  send("FREQ:STAR 10000;STOP 1000;:SWE:TIME 10;SPAC LOG;STAT ON");
  EXPECT_TRUE(controls.Log->isChecked());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  EXPECT_TRUE(controls.GrSpeedButton14->isChecked());
  EXPECT_EQ(state().sweepStartFrequency, 10000);
  EXPECT_EQ(state().sweepStopFrequency, 1000);
  EXPECT_EQ(state().sweepTime, 10);
  EXPECT_EQ(ask("SWE:STAT?;SPAC?"), "1;LOG");
  EXPECT_TRUE(errors().empty());
  const std::vector<Bytes> overScpi = reports();
  ASSERT_GE(overScpi.size(), 2u);

  // The same sweep by hand, from the start values.
  send("*RST");
  bus.writes.clear();
  controls.Edit3->setText("10000");
  controls.Edit4->setText("1000");
  controls.Edit9->setText("10");
  click(controls.Log);
  click(controls.GrSpeedButton14);
  const std::vector<Bytes> byHand = reports();
  ASSERT_GE(byHand.size(), 2u);
  // The list from SCPI may begin with reports from connecting and from the single settings, as the
  // bus was not cleared, so just the last two of each are compared.
  EXPECT_EQ(std::vector<Bytes>(overScpi.end() - 2, overScpi.end()),
            std::vector<Bytes>(byHand.end() - 2, byHand.end()));
}

TEST_F(ScpiPanelTest, AnOverLongLineIsDroppedAndTheConnectionGoesOn) {
  startWithServer();
  // 70 KiB is more than the 64 KiB a connection hands over as one line. The dropped line gives no
  // reply, so the next one read is that of *IDN?.
  client.write(QByteArray(70 * 1024, 'A') + "\n");
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION);
  EXPECT_EQ(errors(), (std::vector<std::string>{"-363,\"Input buffer overrun\""}));
}

TEST_F(ScpiPanelTest, OnLoopbackOnlyTheUserRunningTheProgramMayConnect) {
  if (!canSwitchUser()) GTEST_SKIP() << "needs root to be another user";
  startConnected();
  // The fixture's listen() would connect the test's own client at once; here the other user has to
  // come first, so the server is started by hand.
  service = scpi;
  const Result<quint16> port = service->listen(QHostAddress::LocalHost, 0);
  ASSERT_TRUE(port) << port.reason();
  const RecordedReports recorded;
  EXPECT_EQ(askAsOtherUser(*port), 0) << "closed without an answer";
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Scpi);
  EXPECT_THAT(recorded.reports()[0].what,
              ::testing::HasSubstr(" of user " + std::to_string(kOtherUser) +
                                   ": only the user running the program may drive the generator"));
  // The owner is that of the whole connection, not of any socket with the same port numbers.
  for (int attempt = 0; attempt < 5; ++attempt) {
    EXPECT_EQ(askAsOtherUser(*port, true), 0) << "from 127.0.0.2 and the server's port";
  }
  client.connectToHost(QHostAddress::LocalHost, *port);
  ASSERT_TRUE(client.waitForConnected(5000));
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION) << "the user's own script";
}

TEST_F(ScpiPanelTest, CarriageReturnsAndTwoQueriesOnALine) {
  startWithServer();
  // ask() adds the LF, so this line ends in CR LF. The parser by itself rejects a CR as an invalid
  // separator, so it must be gone before parsing.
  EXPECT_EQ(ask("*IDN?;*TST?\r"), "Brastel,FGX01,0," FGX01_VERSION ";0");
  EXPECT_EQ(ask("syst:vers?"), "1999.0");
}

// Queries after settings: what each answers, and the errors queued on the way.
struct QueryCase {
  const char* name;
  std::vector<std::string> before;
  std::string query;
  std::string reply;
  // Takes in the errors of the `before` lines too, since nothing empties the queue between them
  // and the query.
  std::vector<std::string> errors = {};
};

void PrintTo(const QueryCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiQuery : public ScpiPanelTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ScpiQuery, AnswersWhatTheGeneratorHolds) {
  const QueryCase& c = GetParam();
  startWithServer();
  for (const std::string& line : c.before) send(line);
  // Asked before errors() empties the queue, because some rows read SYST:ERR? themselves and would
  // find nothing left.
  EXPECT_EQ(ask(c.query), c.reply);
  EXPECT_EQ(errors(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScpiQuery,
    ::testing::Values(
        QueryCase{"a sine is armed at start",
                  {},
                  "FUNC?;OUTP?;APPL?",
                  "SIN;0;\"SIN +1.00000000E+03,+5.0000E+00,+0.0000E+00\""},
        QueryCase{
            "sweep on", {"SWE:STAT ON"}, "SWE:STAT?;FUNC?;SWE:HOLD?;:STAT:OPER:COND?", "1;SWE;0;8"},
        QueryCase{"sweep switched off",
                  {"SWE:STAT ON", "SWE:HOLD ON", "SWE:STAT OFF"},
                  "SWE:STAT?;HOLD?;:FUNC?;OUTP?;:STAT:OPER:COND?;:STAT:OPER?",
                  "0;0;SIN;0;0;8"},
        QueryCase{"*RST after a held sweep",
                  {"SWE:STAT ON", "SWE:HOLD ON", "*RST"},
                  "SWE:STAT?;HOLD?;:FUNC?",
                  "0;0;SIN"},
        QueryCase{"frequency limits", {}, "FREQ? MIN;FREQ? MAX", "+4.47034836E-02;+1.00000000E+06"},
        QueryCase{"level limits",
                  {},
                  "VOLT? MIN;VOLT? MAX;VOLT:OFFS? MIN;OFFS? MAX",
                  "+2.0000E-01;+1.0000E+01;-2.5000E+00;+2.5000E+00"},
        QueryCase{"sweep limits",
                  {},
                  "SWE:TIME? MIN;TIME? MAX;:FREQ:STAR? MIN;STAR? MAX;STOP? MIN;STOP? MAX",
                  "+1.00000000E+00;+1.00000000E+05;+1.00000000E+00;+1.00000000E+06;"
                  "+1.00000000E+00;+1.00000000E+06"},
        QueryCase{"high and low from amplitude and offset",
                  {"VOLT 4;VOLT:OFFS 1"},
                  "VOLT:HIGH?;LOW?",
                  "+3.0039E+00;-9.9606E-01"},
        QueryCase{"a high level beyond both limits",
                  {"VOLT:LOW -2.5"},
                  "VOLT:HIGH 20;:VOLT?;:VOLT:OFFS?",
                  "+1.0000E+01;+2.5000E+00",
                  {"-222,\"Data out of range - limited to 7.5 V\""}},
        QueryCase{"a low level that would take the amplitude below its least",
                  {"VOLT 4;VOLT:OFFS 0"},
                  // 0.2 Vpp about 1.9 V: code 127 + nearest(96.52) = 224, 1.90945 V.
                  "VOLT:LOW 2;:VOLT:HIGH?;LOW?",
                  "+2.0094E+00;+1.8094E+00",
                  {"-222,\"Data out of range - limited to 1.8 V\""}},
        QueryCase{
            "sweep centre and span", {}, "FREQ:CENT?;SPAN?", "+5.50000000E+03;+9.00000000E+03"},
        QueryCase{"a centre keeps the span",
                  {"FREQ:CENT 20000"},
                  "FREQ:STAR?;STOP?;SPAN?",
                  "+1.55000000E+04;+2.45000000E+04;+9.00000000E+03"},
        QueryCase{"a span beyond what the centre allows",
                  {"FREQ:CENT 20000"},
                  "FREQ:SPAN 2E6;:FREQ:STAR?;STOP?",
                  "+1.00000000E+00;+3.99990000E+04",
                  {"-222,\"Data out of range - limited to 39998 Hz\""}},
        QueryCase{"*OPC sets its bit before the next unit", {}, "*OPC;*ESR?;*ESR?", "1;0"},
        QueryCase{"the long form of the amplitude",
                  {"VOLT:LEV:IMM:AMPL 2.5"},
                  "SOUR:VOLT:LEV:IMM:AMPL?",
                  "+2.5000E+00"},
        QueryCase{"every error at once",
                  {"FREQU 1", "VOLT 20"},
                  "SYST:ERR:ALL?;ALL?",
                  "-113,\"Undefined header\",-222,\"Data out of range - limited to 10 Vpp\";"
                  "0,\"No error\""},
        QueryCase{"operation events reach the status byte when enabled",
                  {"STAT:OPER:ENAB 8", "SWE:STAT ON"},
                  "*STB?;:STAT:OPER?;:STAT:PRES;*STB?",
                  "128;8;0"},
        QueryCase{"fixed values of other generators' features",
                  {},
                  "FUNC:SQU:DCYC?;:BURS:STAT?;:TRIG:SOUR?;:OUTP:TRIG?;:SYST:BEEP:STAT?",
                  "+5.0000E+01;0;IMM;0;0"},
        QueryCase{"the fixed values are taken",
                  {"FUNC:SQU:DCYC 50;:BURS:STAT OFF;:TRIG:SOUR IMM;:OUTP:TRIG 0",
                   "SYST:BEEP:STAT OFF;:SYST:COMM:RLST REM"},
                  "SYST:ERR?",
                  "0,\"No error\""},
        QueryCase{"other values are refused",
                  {"FUNC:SQU:DCYC 30;:BURS:STAT ON;:TRIG:SOUR BUS;*TRG;:OUTP:LOAD 50"},
                  "FUNC:SQU:DCYC?",
                  "+5.0000E+01",
                  {"-224,\"Illegal parameter value - the square's duty cycle is 50 percent\"",
                   "-224,\"Illegal parameter value - this generator has no burst mode\"",
                   "-224,\"Illegal parameter value - the trigger source is IMMediate\"",
                   "-211,\"Trigger ignored - the trigger source is IMMediate\"",
                   "-224,\"Illegal parameter value - the load the amplitude is set for is not "
                   "known\""}},
        QueryCase{"a file name beyond ASCII is written in hex",
                  {"FUNC:USER \"/nonexistent/\xC3\xA9t\xC3\xA9.lib\""},
                  "SYST:ERR?",
                  "-256,\"File name not found - /nonexistent/\\xC3\\xA9t\\xC3\\xA9.lib\""}));

TEST_F(ScpiPanelTest, TheHighLevelKeepsTheLowOne) {
  startWithServer();
  send("FUNC SIN;OUTP ON");
  bus.writes.clear();
  send("VOLT:HIGH 1.5");
  // From 5 Vpp about 0 V (low -2.5 V): 4 Vpp about -0.5 V, code 127 + nearest(-25.4) = 102.
  EXPECT_EQ(ask("VOLT?;VOLT:OFFS?"), "+4.0000E+00;-4.9213E-01");
  const std::vector<Bytes> byHigh = reports();
  ASSERT_EQ(byHigh.size(), 1u) << "one level packet";
  // The offset goes first, so that the single packet of VOLT 4 carries both values and can be
  // compared with the one above.
  send("*RST;FUNC SIN;OUTP ON;:VOLT:OFFS -0.5");
  bus.writes.clear();
  send("VOLT 4");
  EXPECT_EQ(reports(), byHigh) << "as amplitude and offset set one by one";
}

TEST_F(ScpiPanelTest, OpcInTheSameSegmentAsEsrIsSeenInOrder) {
  startWithServer();
  send("FUNC SIN;OUTP ON");
  // The reply to this *ESR? is left unread. Each ask() below sends one more *ESR? but reads the
  // oldest reply waiting, so it gets the answer to the query before its own.
  client.write("FREQ 7000;*OPC\n*ESR?\n");
  EXPECT_EQ(ask("*ESR?"), "1") << "the first *ESR?";
  EXPECT_EQ(ask("*ESR?"), "0") << "reading cleared it";
}

// A raw socket of this test's own, so that it can half-close, as `nc -N` and `lxi` do.
class RawClient {
 public:
  // Connecting may block although the server needs this thread's event loop: the kernel completes
  // the handshake for a listening socket before the program accepts the connection.
  explicit RawClient(quint16 port) : descriptor_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(descriptor_); }

  // Tells of the TCP handshake alone; a client the server then refuses can still return true.
  bool connected() const { return connected_; }
  void send(const std::string& bytes) {
    static_cast<void>(::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }
  void finishSending() { ::shutdown(descriptor_, SHUT_WR); }
  // What the kernel takes at once of `bytes`.
  std::size_t sendWithoutWaiting(const std::string& bytes) {
    // The kernel may take part of `bytes`; a full send buffer gives -1, which is returned as 0, no
    // progress.
    const ssize_t n = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // One line without its LF, or "(timeout)" after 5 s.
  std::string readLine() {
    std::string line;
    const bool ended = QTest::qWaitFor(
        [&] {
          char c = 0;
          // One byte at a time, so that what follows the LF stays in the socket for the next call.
          // `line` lives outside the lambda and keeps its beginning between polls.
          while (::recv(descriptor_, &c, 1, MSG_DONTWAIT) == 1) {
            if (c == '\n') return true;
            line += c;
          }
          return false;
        },
        5000);
    return ended ? line : line + "(timeout)";
  }
  // Everything until the server closes, or "(timeout)" after 5 s.
  std::string readToEnd() {
    std::string all;
    bool ended = QTest::qWaitFor(
        [&] {
          char buffer[256];
          const ssize_t n = ::recv(descriptor_, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n > 0) all.append(buffer, static_cast<std::size_t>(n));
          // 0 is the end of the stream. -1 is also what an empty socket gives, so it keeps the
          // wait going.
          return n == 0;
        },
        5000);
    return ended ? all : all + "(timeout)";
  }

 private:
  int descriptor_;
  bool connected_ = false;
};

TEST_F(ScpiPanelTest, AClientThatHasFinishedSendingIsAnsweredThenClosed) {
  startWithServer();
  const quint16 port = service->server().port();
  RawClient last(port);
  ASSERT_TRUE(last.connected());
  // The last message has no LF: the end of the stream ends it.
  last.send("FREQ 2000\n*IDN?;FREQ?");
  last.finishSending();
  EXPECT_EQ(last.readToEnd(), "Brastel,FGX01,0," FGX01_VERSION ";+2.00000000E+03\n");
}

TEST_F(ScpiPanelTest, ShortConnectionsAllRunAndOnlyClientsStillSendingCountTowardTheLimit) {
  startWithServer();
  send("FUNC SIN;OUTP ON");
  const quint16 port = service->server().port();
  bus.writes.clear();
  // Eight one-command clients finish sending before the server has looked at any of them,
  // beside the test's own client and three idle ones, which fill the limit of four. (They
  // half-close and keep their ends, so the owner check never races their close.)
  std::vector<std::unique_ptr<RawClient>> idle;
  // From here until fifth.readToEnd() no event loop runs, so the server meets these connections,
  // the eight short ones and the fifth client all at once.
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<RawClient>(port));
  std::vector<std::unique_ptr<RawClient>> once;
  for (int i = 0; i < 8; ++i) {
    once.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(once.back()->connected());
    once.back()->send("FREQ " + std::to_string(2000 + 1000 * i) + "\n");
    once.back()->finishSending();
  }
  // A fifth client still sending is refused, and the log says why.
  const RecordedReports recorded;
  RawClient fifth(port);
  fifth.send("*IDN?\n");
  // The first wait that lets the server accept. Empty means closed without a reply to *IDN?.
  EXPECT_EQ(fifth.readToEnd(), "");
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Scpi);
  EXPECT_THAT(recorded.reports()[0].what,
              ::testing::MatchesRegex("refused the SCPI client 127\\.0\\.0\\.1:[0-9]+: 4 clients "
                                      "are connected already"));
  ASSERT_EQ(ask("*OPC?"), "1");
  std::vector<double> frequencies;
  for (const Bytes& report : reports()) {
    if (report[2] != 2) continue;
    std::uint64_t word = 0;
    // The word lies low byte first in bytes 12 to 17, so it is built from the top byte down.
    // 0x263AB0 gives 6999.98 Hz, which is why the result is rounded, here to 7000.
    for (int i = 5; i >= 0; --i) word = word << 8 | report[12 + i];
    frequencies.push_back(std::round(static_cast<double>(word) * 12e6 / 4294967296.0));
  }
  EXPECT_EQ(frequencies, (std::vector<double>{2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
}

TEST_F(ScpiPanelTest, WhileAReplyWaitsForTheGeneratorInputIsReadOnlyUpToItsBound) {
  startWithServer();
  send("FUNC SIN;OUTP ON");
  // From here the bus keeps back its notices of written reports, so the *OPC? behind FREQ 2000
  // cannot be answered yet.
  bus.holdWrittenNotices = true;
  RawClient greedy(service->server().port());
  ASSERT_TRUE(greedy.connected());
  greedy.send("FREQ 2000;*OPC?\n");
  // Settings without end behind the held reply, until the program takes no more for a second.
  const std::string lines = [] {
    std::string text;
    while (text.size() < 64 * 1024) text += "FREQ 3000\n";
    return text;
  }();
  std::size_t sent = 0;
  QElapsedTimer sinceProgress;
  sinceProgress.start();
  // Normally ends after a second without progress; the 512 MiB stop the loop if the server never
  // ceases to read.
  while (sinceProgress.elapsed() < 1000 && sent < 512u * 1024 * 1024) {
    const std::size_t now = greedy.sendWithoutWaiting(lines);
    if (now > 0) sinceProgress.restart();
    sent += now;
    // Gives the server its turn to read. Without it just the kernel's buffers would fill and the
    // bound would go untested.
    QCoreApplication::processEvents();
  }
  // The bound is 1 MiB; the kernel's buffers on both sides hold some megabytes more.
  EXPECT_LT(sent, 24u * 1024 * 1024) << "the program read on without bound";
  bus.releaseWrittenNotices();
  EXPECT_EQ(greedy.readLine(), "1") << "the held reply, once the generator has the report";
}

}  // namespace

}  // namespace fgx01
