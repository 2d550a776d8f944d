/*
 * Starts the built program as a child process and judges it from outside: by exit code, output,
 * settings files, and the reports its virtual generator appends to a capture file. Program and
 * command-line clients share one scratch home through their environment, which is how they meet
 * and stay apart from other runs. Commands arrive through those clients, through signals or
 * through an SCPI socket, and the capture is then compared byte for byte in 65-byte reports. Where
 * a test depends on an open generator, it first waits for the start-up probe, since reports reach
 * the capture only after that.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <vector>

#include "support/qt_scratch_folder.h"

namespace fgx01 {

// The real program, started as a user would start it, on the offscreen platform.
namespace {

// The runtime folder of the run: the remote-control blocks live there, apart from other runs.
QString runtimeFolder(const QtScratchFolder& home) {
  const QString folder = home.path() + "/runtime";
  // mkpath also succeeds on a folder that exists, so the function can be called again for the same
  // home, as EarlySignal does to look for leftovers.
  QDir().mkpath(folder);
  // Mode 0700: the XDG specification wants a runtime folder that only its owner can enter.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return folder;
}

// Starts from the test's own environment and overrides three variables. A program and a client
// given the same home get the same runtime folder; XDG_DATA_HOME is why the tests look for the
// settings under home/data.
QProcessEnvironment offscreenEnvironment(const QtScratchFolder& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_DATA_HOME", home.path() + "/data");
  environment.insert("XDG_RUNTIME_DIR", runtimeFolder(home));
  return environment;
}

// A program started here ends with the test, even when the test runner kills the test.
void endWithTheTest(QProcess& process) {
  // Runs in the child between fork and exec, and the setting survives the exec. It has to be
  // installed before start(), or it has no effect on that run.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// With neither a display nor a platform plugin named, the two options have to be answered without
// a window system.
TEST(Program, VersionAndHelpNeedNoDisplay) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  program.setProcessEnvironment(environment);
  program.start(FGX01_PROGRAM, {"--version"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(program.readAllStandardOutput().trimmed(), QByteArray("fgx01 ") + FGX01_VERSION);

  // The same QProcess is started again; that is possible because the first run was waited for to
  // its end.
  program.start(FGX01_PROGRAM, {"--help"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardOutput().contains("--virtual-device <file>"));
}

// Reports of a capture file, 65 bytes each.
std::vector<QByteArray> capturedReports(const QString& path) {
  // A file that cannot be opened gives the same empty list as one without reports, so callers can
  // poll before the program has created it.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  std::vector<QByteArray> reports;
  // Whole reports only: 160 bytes give two reports, and the 30 bytes left over, perhaps a report
  // still being written, are ignored.
  for (qsizetype at = 0; at + 65 <= all.size(); at += 65) reports.push_back(all.mid(at, 65));
  return reports;
}

// Builds the expected 65 bytes: byte 0 stays 0, the packet starts at index 1 and zeros fill the
// rest. So report({20}) has 20 at index 1. A packet may hold at most 64 values.
QByteArray report(std::initializer_list<int> packet) {
  QByteArray bytes(65, '\0');
  int at = 1;
  for (int byte : packet) bytes[at++] = static_cast<char>(byte);
  return bytes;
}

// Runs a client to its end, in the environment of the program it drives; its exit code, or -1
// when it could not run.
int runClient(const QtScratchFolder& home, const QString& program, const QStringList& arguments,
              QString* output = nullptr) {
  QProcess client;
  client.setProcessEnvironment(offscreenEnvironment(home));
  endWithTheTest(client);
  client.start(program, arguments);
  // False both when the client could not be started and when it is still running after 15 seconds;
  // either way the caller sees -1.
  if (!client.waitForFinished(15000)) return -1;
  // Only stderr is handed back, where the client writes its reasons; a caller uses it to explain a
  // failed exit code.
  if (output != nullptr) *output = client.readAllStandardError();
  return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

// --list needs no display and opens no window: a virtual generator is listed as any other.
TEST(Program, ListNamesTheGeneratorAndEnds) {
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  const QString capture = home.path() + "/reports.bin";
  QProcess program;
  QProcessEnvironment environment = offscreenEnvironment(home);
  environment.remove("QT_QPA_PLATFORM");
  environment.remove("DISPLAY");
  program.setProcessEnvironment(environment);
  endWithTheTest(program);
  program.start(FGX01_PROGRAM, {"--list", "--verbose", "--virtual-device", capture});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  // The serial number is the file's name without its extension: reports.bin is listed as
  // "reports". The second line comes from --verbose.
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()),
            capture +
                "  serial reports  can be opened\n"
                "  report descriptor: no report descriptor to read: not a hidraw device\n");
  QFile reports(capture);
  // The open has to succeed too: listing leaves a capture file behind, but an empty one.
  ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
  EXPECT_EQ(reports.size(), 0) << "nothing is sent";
}

// Each --virtual-device is a generator of its own, named by its file; one pulled out is not
// listed while the other still is.
TEST(Program, ListNamesEachVirtualGeneratorWithItsSerialNumber) {
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  ASSERT_TRUE(QDir().mkpath(home.path() + "/bench"));
  const QString first = home.path() + "/A.bin";
  const QString second = home.path() + "/bench/B.bin";
  struct Case {
    const char* name;
    QString unplugged;  // empty: both plugged in
    QString listed;
  };
  // A generator counts as pulled out while a file with its capture path plus ".unplugged" exists.
  // With A.bin.unplugged in place only B is left in the list.
  const Case cases[] = {
      {"both plugged in",
       {},
       first + "  serial A  can be opened\n" + second + "  serial B  can be opened\n"},
      {"A pulled out", first + ".unplugged", second + "  serial B  can be opened\n"},
  };
  for (const Case& c : cases) {
    QFile marker(c.unplugged);
    if (!c.unplugged.isEmpty()) {
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly)) << c.name;
    }
    QProcess program;
    program.setProcessEnvironment(offscreenEnvironment(home));
    endWithTheTest(program);
    // The list is expected in the order of the options, A before B.
    program.start(FGX01_PROGRAM, {"--list", "--virtual-device", first, "--virtual-device", second});
    ASSERT_TRUE(program.waitForFinished(10000)) << c.name;
    EXPECT_EQ(program.exitCode(), 0) << c.name << program.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), c.listed) << c.name;
    // Takes the marker away again, so the next case starts with both generators plugged in.
    if (!c.unplugged.isEmpty()) marker.remove();
  }
}

TEST(Program, ShellAndPythonClientsDriveIt) {
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  const QString capture = home.path() + "/reports.bin";
  QString message;
  // Run before the program starts: the client has to fail with its reason. This also shows that
  // the scratch runtime folder hides a program running elsewhere on the machine.
  ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"sine", "1k"}, &message), 1)
      << "no program yet: " << message.toStdString();
  EXPECT_TRUE(message.contains("not running")) << message.toStdString();

  QProcess program;
  program.setProcessEnvironment(offscreenEnvironment(home));
  endWithTheTest(program);
  program.start(FGX01_PROGRAM, {"--virtual-device", capture});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Past the start-up probe, so the virtual generator is open.
  QTest::qWait(1500);

  ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"--timeout", "10", "sine", "1k"}, &message), 0)
      << message.toStdString();
  std::vector<QByteArray> reports = capturedReports(capture);
  ASSERT_GE(reports.size(), 2u);
  // 1 kHz: W = 22370 x 16 = 0x057620, sent low byte first as 20 76 05. The reports are counted
  // back from the end, because a command adds a pair and older ones stay in the file.
  EXPECT_EQ(reports[reports.size() - 2], report({14,   2,    0,    0, 0, 0, 0,    0,    0, 0, 0,
                                                 0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}));
  // The last two values are the output, 1 for on, and the waveform, 1 for sine; the "square" and
  // "off" steps below change them to 2 and 0.
  EXPECT_EQ(reports.back(), report({14, 5, 0, 127, 121, 0, 0, 1, 1}));

  // 2 kHz: W = 44739 x 16 = 0x0AEC30. -1 V: code 76, trimmed 79. 4 V square: 96.9 -> 97.
  ASSERT_EQ(
      runClient(home, "python3", {FGX01_PYTHON_CLIENT, "square", "2000", "4", "-1"}, &message), 0)
      << message.toStdString();
  reports = capturedReports(capture);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[reports.size() - 2], report({14,   2,    0,    0, 0, 0, 0,    0,    0, 0, 0,
                                                 0x30, 0xEC, 0x0A, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}));
  EXPECT_EQ(reports.back(), report({14, 5, 0, 79, 97, 0, 0, 1, 2}));

  ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"off"}, &message), 0) << message.toStdString();
  reports = capturedReports(capture);
  // Switching off repeats the levels and the waveform of the square and changes only the output
  // value, from 1 to 0.
  EXPECT_EQ(reports.back(), report({14, 5, 0, 79, 97, 0, 0, 0, 2}));

  // terminate() sends SIGTERM, so this is the same orderly end that TerminationSignal checks, with
  // command 20 as the last report.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(capturedReports(capture).back(), report({20}));
  EXPECT_EQ(runClient(home, FGX01CTL_PROGRAM, {"on"}), 1) << "the blocks are gone with the program";
}

// A started program with a virtual generator, past its start-up probe.
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    capture = home.path() + "/reports.bin";
    program.setProcessEnvironment(offscreenEnvironment(home));
    endWithTheTest(program);
    program.start(FGX01_PROGRAM, {"--virtual-device", capture});
    ASSERT_TRUE(program.waitForStarted(10000));
    QTest::qWait(1500);
  }

  // QProcess itself offers only SIGTERM and SIGKILL. Call it only while the program runs:
  // processId() is 0 otherwise, and kill() with 0 addresses the test's whole process group.
  void signal(int number) { ::kill(static_cast<pid_t>(program.processId()), number); }

  // Makes sure the start-up probe has opened the virtual generator, which sanitizers and a busy
  // machine can delay well past the wait above: a command given before the probe is sent by it,
  // so its reports arrive only once the generator is open.
  void expectGeneratorOpen() {
    QString message;
    ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"--timeout", "30", "sine", "1k"}, &message), 0)
        << message.toStdString();
    // A sine command produces two reports, so two in the file mean that the generator is open and
    // the command went out completely.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 2; }, 30000))
        << "the probe did not open the virtual generator";
  }

  // The program ended by itself, in order, and the close command was the last report.
  void expectOrderlyEnd() {
    ASSERT_TRUE(program.waitForFinished(10000)) << "still running";
    // Tells an end through the program's own exit path from a death by the signal's default
    // action, which QProcess reports as CrashExit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const std::vector<QByteArray> reports = capturedReports(capture);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), report({20}));
    // Exactly one close command, however many signals arrived; ABurstOfSignalsEndsItOnce depends
    // on this count.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), report({20})), 1);
    EXPECT_TRUE(QFile::exists(home.path() + "/data/Brastel/FGX01/FGX01.ini"));
  }

  // The folder is declared before the process, so the process is destroyed first and its files
  // stay in place until it is gone.
  QtScratchFolder home;
  QString capture;
  QProcess program;
};

// Joins the started program with a parameter, so the same test body runs once for each signal of
// the list below.
class TerminationSignal : public RunningProgram, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, EndsInOrder) {
  expectGeneratorOpen();
  signal(GetParam());
  expectOrderlyEnd();
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Gives "TERM", "INT" and "HUP": GoogleTest accepts only letters,
                           // digits and underscores in these names.
                           return std::string(sigabbrev_np(info.param));
                         });

// With the window hidden, the orderly end cannot rest on closing a visible window.
TEST_F(RunningProgram, EndsInOrderWhileItsWindowIsHidden) {
  expectGeneratorOpen();
  QString message;
  ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"--timeout", "10", "hide"}, &message), 0)
      << message.toStdString();
  // Gives the window time to be hidden before the signal arrives.
  QTest::qWait(200);
  signal(SIGTERM);
  expectOrderlyEnd();
}

TEST_F(RunningProgram, FollowsTheVirtualGeneratorPulledOutAndPluggedInAgain) {
  // expectGeneratorOpen() is left out on purpose of the check below: it would put reports into the
  // capture, which has to be empty while the generator is out.
  const QString unplugged = capture + ".unplugged";
  {
    // The block closes the marker at once; its existence is what counts, not its content.
    QFile marker(unplugged);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  }
  QTest::qWait(1000);  // noticed within a second
  QString message;
  // The client still succeeds without a generator: the command is taken by the panel, and the
  // capture shows later that it was kept.
  ASSERT_EQ(runClient(home, FGX01CTL_PROGRAM, {"--timeout", "10", "sine", "1k"}, &message), 0)
      << message.toStdString();
  QTest::qWait(200);
  EXPECT_TRUE(capturedReports(capture).empty()) << "nothing reaches a generator pulled out";

  ASSERT_TRUE(QFile::remove(unplugged));
  ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 2; }, 1500))
      << "plugged in again: it gets what the panel shows";
  const std::vector<QByteArray> reports = capturedReports(capture);
  // Exactly two: the state of the panel goes out once on plugging in, not once for the lost
  // command and again for the new connection.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], report({14,   2,    0,    0, 0, 0, 0,    0,    0, 0, 0,
                                0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}));
  EXPECT_EQ(reports[1], report({14, 5, 0, 127, 121, 0, 0, 1, 1}));
  signal(SIGTERM);
  expectOrderlyEnd();
}

TEST_F(RunningProgram, ABurstOfSignalsEndsItOnce) {
  expectGeneratorOpen();
  // Two kinds of signal alternate, so one can arrive while the other is still being dealt with.
  // The program may already be ending during the loop.
  for (int i = 0; i < 300; ++i) signal(i % 2 == 0 ? SIGTERM : SIGINT);
  expectOrderlyEnd();
}

// A signal at any moment of the start leaves no remote-control block behind.
class EarlySignal : public ::testing::TestWithParam<int> {};

TEST_P(EarlySignal, LeavesNoBlocksBehind) {
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  QProcess program;
  program.setProcessEnvironment(offscreenEnvironment(home));
  endWithTheTest(program);
  program.start(FGX01_PROGRAM, {"--virtual-device", home.path() + "/reports.bin"});
  ASSERT_TRUE(program.waitForStarted(10000));
  // The parameter is the wait in milliseconds between the start and the signal; 0 hits the program
  // right after it was launched.
  QTest::qWait(GetParam());
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // The exit status is not checked: a signal this early may end the process before it can react in
  // order. What matters is what is left on disk.
  ASSERT_TRUE(program.waitForFinished(10000));
  // Each block is looked for in the private runtime folder and in /dev/shm, so a block put in
  // either place is found.
  for (const char* name : {"FGX200Data", "MXS200Data", "ShareDSOData"}) {
    EXPECT_FALSE(QFile::exists(runtimeFolder(home) + "/" + name)) << name;
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/shm/") + name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, EarlySignal, ::testing::Values(0, 20, 50, 100, 150, 300));

// A capture path that is no regular file ends the start at once, with the reason on stderr; a
// FIFO never makes it wait.
class UnusableCaptureFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnusableCaptureFile, EndsTheStartWithTheReason) {
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  const QString capture = home.path() + "/reports.bin";
  if (QString(GetParam()) == "fifo") {
    // Opening a FIFO for writing normally blocks until a reader comes, and there is none here. A
    // program that waited would fail the 10-second limit below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(capture).constData(), 0600), 0);
  } else {
    ASSERT_TRUE(QDir().mkpath(capture));
  }
  QProcess program;
  program.setProcessEnvironment(offscreenEnvironment(home));
  endWithTheTest(program);
  program.start(FGX01_PROGRAM, {"--virtual-device", capture});
  ASSERT_TRUE(program.waitForFinished(10000)) << "still running";
  EXPECT_EQ(program.exitCode(), 1);
  const QString errors = program.readAllStandardError();
  EXPECT_TRUE(errors.contains("The capture file of --virtual-device cannot be used"))
      << errors.toStdString();
  // The message has to name the path as well, so the user can tell which file was refused.
  EXPECT_TRUE(errors.contains(capture)) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableCaptureFile, ::testing::Values("fifo", "folder"));

// The real program with a virtual generator and SCPI on a free loopback port, past its probe.
class ScpiProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    capture = home.path() + "/reports.bin";
    program.setProcessEnvironment(offscreenEnvironment(home));
    endWithTheTest(program);
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number is
    // known only from the program's message on stderr.
    program.start(FGX01_PROGRAM, {"--virtual-device", capture, "--scpi", "127.0.0.1:0"});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QRegularExpression listening("SCPI server listening on 127.0.0.1:(\\d+)");
    QString errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Collected over several reads, because the message can arrive in pieces; the match is
          // tried on the whole text so far. The port stays 0 until it is found.
          errors += program.readAllStandardError();
          const QRegularExpressionMatch found = listening.match(errors);
          if (found.hasMatch()) port = static_cast<quint16>(found.captured(1).toUInt());
          return port != 0;
        },
        10000))
        << errors.toStdString();
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    // Past the start-up probe, which sanitizers and a busy machine can delay well past a second;
    // the query sends nothing to the generator.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ask("SYST:CONN?") == "1"; }, 30000))
        << "the probe did not open the virtual generator";
  }

  void TearDown() override {
    // Also runs after a test that has ended the program itself; terminate() then has nothing to
    // stop.
    program.terminate();
    program.waitForFinished(10000);
  }

  // Sends one line and waits for one reply line. Use it for lines that answer: without a reply it
  // waits 10 seconds and returns an empty array, which fails the caller's comparison. An answer
  // left unread would be taken for that of the next call.
  QByteArray ask(const QByteArray& line) {
    client.write(line + "\n");
    QByteArray reply;
    // qWaitFor keeps the event loop running, which the socket needs to receive. Its result is
    // dropped because a timeout already shows as an empty reply.
    static_cast<void>(QTest::qWaitFor(
        [&] {
          if (!client.canReadLine()) return false;
          reply = client.readLine();
          return true;
        },
        10000));
    if (reply.endsWith('\n')) reply.chop(1);
    return reply;
  }

  QtScratchFolder home;
  QString capture;
  QProcess program;
  quint16 port = 0;
  QTcpSocket client;
};

// A termination signal past the start-up probe: the close command and nothing else goes out.
TEST_F(ScpiProgram, TerminationSendsTheCloseCommandAndStoresTheSettings) {
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

  QFile reports(capture);
  ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
  // The whole file is compared, not just its end: the fixture asked only a query, so opening the
  // generator and closing it may add no more than this one report.
  QByteArray expected(65, '\0');
  expected[1] = 20;
  EXPECT_EQ(reports.readAll(), expected) << "nothing but the close command";
  EXPECT_TRUE(QFile::exists(home.path() + "/data/Brastel/FGX01/FGX01.ini"));
}

TEST_F(ScpiProgram, CommandLinesReachTheVirtualGenerator) {
  struct Case {
    const char* line;
    std::vector<QByteArray> lastSent;  // the last reports the line added to the capture
    QByteArray error;
  };
  // The frequency bytes stand low byte first: 1 kHz is 22370 x 16 = 0x057620, 7 kHz is 156587 x 16
  // = 0x263AB0 and 100 kHz is 2236962 x 16 = 0x02222220.
  const QByteArray sine1k =
      report({14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0});
  const QByteArray sine7k =
      report({14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0x3A, 0x26, 0, 0, 0, 0xE8, 0x03, 0, 0, 0});
  const QByteArray at100k =
      report({14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x22, 0x22, 0x02, 0, 0, 0xE8, 0x03, 0, 0, 0});
  const QByteArray noError = "0,\"No error\"";
  // The cases run in order on one program and build on each other: OUTP OFF expects waveform 2
  // because the line before chose the square. A square at 500 kHz is sent as 100 kHz, and the
  // error queue tells of the limit. The sweep line sets the value before the output to 1 and the
  // waveform value to 6.
  const Case cases[] = {
      {"FUNC SIN;FREQ 1000;OUTP ON", {sine1k, report({14, 5, 0, 127, 121, 0, 0, 1, 1})}, noError},
      {"FREQ 7000", {sine7k, report({14, 5, 0, 127, 121, 0, 0, 1, 1})}, noError},
      {"FUNC SQU;FREQ 500 KHZ",
       {at100k, report({14, 5, 0, 127, 121, 0, 0, 1, 2})},
       "-222,\"Data out of range - limited to 100000 Hz\""},
      {"OUTP OFF", {report({14, 5, 0, 127, 121, 0, 0, 0, 2})}, noError},
      {"FREQ:STAR 10000;STOP 1000;:SWE:TIME 10;SPAC LOG;STAT ON",
       {report({14, 5, 0, 127, 121, 0, 1, 1, 6})},
       noError},
  };
  for (const Case& c : cases) {
    const std::size_t before = capturedReports(capture).size();
    // *OPC? answers once the commands before it are done, so the capture can be read right after
    // the reply without a wait.
    ASSERT_EQ(ask(QByteArray(c.line) + ";*OPC?"), "1") << c.line;
    const std::vector<QByteArray> reports = capturedReports(capture);
    // Counts from the size before the line, so reports of an earlier case cannot pass for new
    // ones. It also keeps the iterator below from going in front of the first report.
    ASSERT_GE(reports.size(), before + c.lastSent.size()) << c.line;
    const std::vector<QByteArray> last(
        reports.end() - static_cast<std::ptrdiff_t>(c.lastSent.size()), reports.end());
    EXPECT_EQ(last, c.lastSent) << c.line;
    // Reading an error takes it off the queue, so the next case starts without the one of this
    // case.
    EXPECT_EQ(ask("SYST:ERR?"), c.error) << c.line;
  }
  ASSERT_EQ(ask("*RST;*OPC?"), "1");
  // After *RST the output is off and the frequency is back at 1 kHz, although the sweep case had
  // left the output on.
  EXPECT_EQ(ask("OUTP?;FREQ?;SYST:ERR?"), "0;+1.00000000E+03;0,\"No error\"");
}

TEST_F(ScpiProgram, PresetsOutliveTheRun) {
  // *RST stands between saving and recalling, so the 7 kHz and 4 V read back can come only from
  // preset 3 and not from the settings before it.
  ASSERT_EQ(ask("APPL:TRI 7 KHZ,4;*SAV 3;*RST;*RCL 3;*OPC?"), "1");
  EXPECT_EQ(ask("OUTP?;FREQ?;VOLT?"), "0;+7.00000000E+03;+4.0000E+00");
  // Checked while the program still runs: *SAV has to write the file itself, not leave it to the
  // end of the run.
  EXPECT_TRUE(QFile::exists(home.path() + "/data/Brastel/FGX01/FGX01-presets.ini"));
}

TEST_F(ScpiProgram, APyvisaScriptDrivesIt) {
  QProcess script;
  endWithTheTest(script);
  // Debian's interpreter: python3-pyvisa-py is installed for it.
  script.start("/usr/bin/python3", {FGX01_PYVISA_SCRIPT, QString::number(port)});
  // This wait does not run the test's event loop; the program goes on serving the script because
  // it is a process of its own.
  ASSERT_TRUE(script.waitForFinished(30000));
  const QString output = script.readAllStandardOutput() + script.readAllStandardError();
  ASSERT_EQ(script.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("Brastel,FGX01,reports," FGX01_VERSION)) << output.toStdString();
  const std::vector<QByteArray> reports = capturedReports(capture);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports[reports.size() - 2], report({14,   2,    0,    0, 0, 0, 0,    0,    0, 0, 0,
                                                 0xB0, 0x3A, 0x26, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}))
      << "7 kHz";
  // Index 5 is the fifth packet byte, after the leading 0: the amplitude, 97 for 4 V as in
  // ShellAndPythonClientsDriveIt.
  EXPECT_EQ(reports.back()[5], static_cast<char>(97)) << "4 Vpp";
}

TEST(ScpiProgramStart, APortInUseEndsTheStartWithTheReason) {
  // Holds a free port chosen by the system until the test ends, so the program started below is
  // sure to find it in use.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  QtScratchFolder home;
  ASSERT_TRUE(home.isValid());
  QProcess program;
  program.setProcessEnvironment(offscreenEnvironment(home));
  endWithTheTest(program);
  program.start(FGX01_PROGRAM, {"--virtual-device", home.path() + "/reports.bin", "--scpi",
                                "127.0.0.1:" + QString::number(taken.serverPort())});
  ASSERT_TRUE(program.waitForFinished(10000)) << "still running";
  EXPECT_EQ(program.exitCode(), 1);
  const QString errors = program.readAllStandardError();
  // The address and port have to appear in the reason, so the user knows which one to change.
  EXPECT_TRUE(errors.contains("the SCPI server cannot listen on 127.0.0.1:" +
                              QString::number(taken.serverPort())))
      << errors.toStdString();
}

}  // namespace

}  // namespace fgx01
