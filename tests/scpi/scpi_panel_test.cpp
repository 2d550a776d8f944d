#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <initializer_list>

#include "scpi/scpi_server.h"
#include "scpi/scpi_service.h"
#include "shell/front_panel_fixture.h"
#include "support/other_user.h"

namespace fgx01 {

// SCPI commands over a real socket, run on a real main window over a recording bus: what each
// line sends, what the panel shows, and what the error queue holds afterwards.
namespace {

class ScpiPanelTest : public FrontPanelTest {
 protected:
  void listen() {
    service = window->findChild<ScpiService*>();
    ASSERT_NE(service, nullptr);
    const Result<quint16> port = service->listen(QHostAddress::LocalHost, 0);
    ASSERT_TRUE(port) << port.reason();
    client.connectToHost(QHostAddress::LocalHost, *port);
    ASSERT_TRUE(client.waitForConnected(5000));
  }

  void startWithServer() {
    startConnected();
    listen();
  }

  // Sends one line; the reply line without its LF, empty when none came within 5 s.
  std::string ask(const std::string& line) {
    client.write(QByteArray::fromStdString(line + "\n"));
    QByteArray reply;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          if (!client.canReadLine()) return false;
          reply = client.readLine();
          return true;
        },
        5000));
    if (reply.endsWith('\n')) reply.chop(1);
    return reply.toStdString();
  }

  // Sends a setting and waits until it has run: messages run in order, so a later *OPC? answers
  // once it has.
  void send(const std::string& line) {
    client.write(QByteArray::fromStdString(line + "\n"));
    ASSERT_EQ(ask("*OPC?"), "1") << line;
  }

  // Every error in the queue, emptying it.
  std::vector<std::string> errors() {
    std::vector<std::string> all;
    for (int i = 0; i < 25; ++i) {
      const std::string error = ask("SYST:ERR?");
      if (error.starts_with("0,") || error.empty()) break;
      all.push_back(error);
    }
    return all;
  }

  ScpiService* service = nullptr;
  QTcpSocket client;
};

// In a child process as another user: connects to the port, asks *IDN?, and tells whether the
// server closed the connection without an answer (exit 0), answered (1) or could not be reached.
int askAsOtherUser(quint16 port) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      ::_exit(120);
    }
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(121);
    const timeval wait{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    static_cast<void>(::send(s, "*IDN?\n", 6, MSG_NOSIGNAL));
    char reply[64];
    const ssize_t n = ::recv(s, reply, sizeof reply, 0);
    ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : n > 0 ? 1 : 122);
  }
  // The server needs the event loop while the child waits for it.
  int status = 0;
  pid_t done = 0;
  static_cast<void>(
      QTest::qWaitFor([&] { return (done = ::waitpid(child, &status, WNOHANG)) == child; }, 15000));
  if (done != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

Bytes frequencyAt7k() {
  return frequencyReport(0xB0, 0x3A, 0x26);
}
Bytes frequencyAt100k() {
  return frequencyReport(0x20, 0x22, 0x22, 0x02);
}

struct SettingCase {
  const char* name;
  std::vector<std::string> before;
  std::string line;
  std::vector<Bytes> sent;
  std::vector<std::string> errors;
};

void PrintTo(const SettingCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiSetting : public ScpiPanelTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(ScpiSetting, ReachesTheGeneratorAsThePanelWould) {
  const SettingCase& c = GetParam();
  startWithServer();
  for (const std::string& line : c.before) send(line);
  ASSERT_TRUE(errors().empty());
  bus.writes.clear();
  send(c.line);
  EXPECT_EQ(reports(), c.sent);
  EXPECT_EQ(errors(), c.errors);
}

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
        SettingCase{"output on without a waveform",
                    {},
                    "OUTP ON",
                    {},
                    {"-221,\"Settings conflict - no waveform chosen (FUNC)\""}},
        SettingCase{"undefined header", {}, "FREQU 5", {}, {"-113,\"Undefined header\""}}));

TEST_F(ScpiPanelTest, ThePanelShowsWhatWasSet) {
  startWithServer();
  send("APPL:SQU 2 KHZ,4,-1");
  EXPECT_TRUE(window->GrSpeedButton12->isChecked());
  EXPECT_EQ(state().rangeCode, 6);
  EXPECT_EQ(state().frequencySetting, 2000);
  EXPECT_EQ(state().amplitudeSetting, 4);
  EXPECT_EQ(window->Image5->lastText().trimmed(), "2000.0 Hz");
  // -1 V is offset code 76, which the panel holds: (76 - 127) x 2.5 / 127 = -1.0039 V.
  EXPECT_EQ(ask("APPL?"), "\"SQU +2.00000000E+03,+4.0000E+00,-1.0039E+00\"");
  EXPECT_EQ(ask("FREQ?;VOLT?;OUTP?"), "+2.00000000E+03;+4.0000E+00;1");
}

TEST_F(ScpiPanelTest, WithoutAGeneratorThePanelChangesAndTheQueueSaysSo) {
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
  EXPECT_EQ(ask("OUTP?;FREQ?;VOLT?;FUNC?"), "0;+1.00000000E+03;+5.0000E+00;NONE");
  EXPECT_EQ(state().rangeCode, 5);
  bus.writes.clear();
  send("*RCL 3");
  EXPECT_EQ(ask("OUTP?;FREQ?;VOLT?;FUNC?"), "0;+7.00000000E+03;+4.0000E+00;TRI")
      << "recalled with the output off";
  for (const Bytes& report : reports()) {
    ASSERT_EQ(report[2], 5) << "level packets only";
    EXPECT_EQ(report[8], 0) << "the output stays off";
  }
  bus.writes.clear();
  send("OUTP ON");
  EXPECT_EQ(reports(), (std::vector<Bytes>{frequencyAt7k(), levelReport(127, 97, 0, 1, 3)}));
  send("*RCL 4");
  EXPECT_EQ(errors(), (std::vector<std::string>{"-221,\"Settings conflict - preset 4 is empty\""}));
}

TEST_F(ScpiPanelTest, ALogarithmicSweepDownIsWhatThePanelWouldSend) {
  startWithServer();
  send("FREQ:STAR 10000;STOP 1000;:SWE:TIME 10;SPAC LOG;STAT ON");
  EXPECT_TRUE(window->Log->isChecked());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  EXPECT_TRUE(window->GrSpeedButton14->isChecked());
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
  window->Edit3->setText("10000");
  window->Edit4->setText("1000");
  window->Edit9->setText("10");
  click(window->Log);
  click(window->GrSpeedButton14);
  const std::vector<Bytes> byHand = reports();
  ASSERT_GE(byHand.size(), 2u);
  EXPECT_EQ(std::vector<Bytes>(overScpi.end() - 2, overScpi.end()),
            std::vector<Bytes>(byHand.end() - 2, byHand.end()));
}

TEST_F(ScpiPanelTest, AnOverLongLineIsDroppedAndTheConnectionGoesOn) {
  startWithServer();
  client.write(QByteArray(70 * 1024, 'A') + "\n");
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION);
  EXPECT_EQ(errors(), (std::vector<std::string>{"-363,\"Input buffer overrun\""}));
}

TEST_F(ScpiPanelTest, OnLoopbackOnlyTheUserRunningTheProgramMayConnect) {
  if (!canSwitchUser()) GTEST_SKIP() << "needs root to be another user";
  startConnected();
  service = window->findChild<ScpiService*>();
  const Result<quint16> port = service->listen(QHostAddress::LocalHost, 0);
  ASSERT_TRUE(port) << port.reason();
  EXPECT_EQ(askAsOtherUser(*port), 0) << "closed without an answer";
  client.connectToHost(QHostAddress::LocalHost, *port);
  ASSERT_TRUE(client.waitForConnected(5000));
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION) << "the user's own script";
}

TEST_F(ScpiPanelTest, CarriageReturnsAndTwoQueriesOnALine) {
  startWithServer();
  EXPECT_EQ(ask("*IDN?;*TST?\r"), "Brastel,FGX01,0," FGX01_VERSION ";0");
  EXPECT_EQ(ask("syst:vers?"), "1999.0");
}

}  // namespace

}  // namespace fgx01
