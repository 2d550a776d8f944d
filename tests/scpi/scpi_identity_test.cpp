/*
 * Runs the main window over a simulated HID bus and asks its SCPI server who it is, checking the
 * serial field of the *IDN? reply and the port the server listens on. The identity tests set up
 * the bus before start() and ask only after the startup ticks and listen(). The port tests give
 * the service its instance number first, because the menu text, the port and the notice are all
 * checked against that number.
 */
#include <QAction>
#include <QHostAddress>
#include <QTcpServer>
#include <string>
#include <vector>

#include "scpi/scpi_server.h"
#include "scpi/scpi_service.h"
#include "scpi_panel_fixture.h"
#include "shell/status_notice.h"

namespace fgx01 {

// Which generator *IDN? names, and where the SCPI server of each program of the user listens.
namespace {

const HidInterfaceInfo kSerialA1{"/dev/hidraw2", 0xfedc, 0x0e01, "A1"};
const HidInterfaceInfo kSerialB2{"/dev/hidraw3", 0xfedc, 0x0e01, "B2"};
// The serial is left out here; the table expects 0 in its place in the reply.
const HidInterfaceInfo kNoSerial{"/dev/hidraw2", 0xfedc, 0x0e01};

struct IdentityCase {
  const char* name;
  std::vector<HidInterfaceInfo> plugged;  // at start
  bool withoutAccess;                     // the last one plugged cannot be opened
  bool pulledOut;                         // everything is pulled out after the start
  // The third of four comma-separated fields in the reply, so a comma inside a serial would shift
  // the version after it.
  std::string serialField;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// raw bytes of the case.
void PrintTo(const IdentityCase& c, std::ostream* out) {
  *out << c.name;
}

class ScpiIdentity : public ScpiPanelTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ScpiIdentity, NamesTheGeneratorTheProgramHolds) {
  const IdentityCase& c = GetParam();
  bus.interfaces = c.plugged;
  // back() needs a non-empty list, so a row that sets withoutAccess has to plug something in. Both
  // kinds of access fail, yet the serial is still expected in the reply.
  if (c.withoutAccess) {
    bus.failOpen(c.plugged.back().path, HidAccess::Write, "Permission denied");
    bus.failOpen(c.plugged.back().path, HidAccess::Read, "Permission denied");
  }
  start();
  runStartupTicks();
  if (c.pulledOut) {
    // Copied because the bus is emptied before the window hears of any removal, and the loop still
    // needs the paths.
    const std::vector<HidInterfaceInfo> gone = bus.interfaces;
    bus.interfaces.clear();
    for (const HidInterfaceInfo& info : gone) {
      window->generatorInterfaceRemoved(QByteArray::fromStdString(info.path));
    }
  }
  listen();
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01," + c.serialField + "," FGX01_VERSION);
}

// In the last row the comma, the semicolon, the newline and the two bytes of the UTF-8 letter each
// become one underscore, while the space stays: "A,1;2", newline, two bytes, " x" gives "A_1_2___
// x". With two generators plugged in, the later one in the list is expected.
INSTANTIATE_TEST_SUITE_P(
    Table, ScpiIdentity,
    ::testing::Values(
        IdentityCase{"its serial number", {kSerialA1}, false, false, "A1"},
        IdentityCase{"0 for a generator without one", {kNoSerial}, false, false, "0"},
        IdentityCase{"DEMO without a generator", {}, false, false, "DEMO"},
        IdentityCase{"of two, the one the link took", {kSerialA1, kSerialB2}, false, false, "B2"},
        IdentityCase{"held while pulled out", {kSerialA1}, false, true, "A1"},
        IdentityCase{"found but not opened", {kSerialA1}, true, false, "A1"},
        IdentityCase{"bytes that would break the reply written as _",
                     {{"/dev/hidraw2", 0xfedc, 0x0e01, "A,1;2\n\xc3\xa9 x"}},
                     false,
                     false,
                     "A_1_2___ x"}));

TEST_F(ScpiPanelTest, TheDemonstrationNamesTheGeneratorOncePluggedIn) {
  start();
  runStartupTicks();
  listen();
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,DEMO," FGX01_VERSION);
  // The list changes before the window is told of it. There is no second listen(), so the server
  // already running has to give the new serial.
  bus.interfaces.push_back(kSerialB2);
  window->generatorInterfaceAdded();
  EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,B2," FGX01_VERSION);
}

// The Options menu's item of the program with an instance number, and what it does.
struct MenuPortCase {
  int instance;
  QString itemText;
  quint16 port;
  QString notice;  // shown once listening
};

void PrintTo(const MenuPortCase& c, std::ostream* out) {
  *out << "instance " << c.instance;
}

class ScpiMenuPort : public ScpiPanelTest, public ::testing::WithParamInterface<MenuPortCase> {};

// The port is the machine's own: when another program has it, the box names it instead.
TEST_P(ScpiMenuPort, TheItemNamesThePortItsServerListensOn) {
  const MenuPortCase& c = GetParam();
  startConnected();
  // Has to come before the item is read and triggered: the expected text and port both depend on
  // the instance.
  scpi->serveInstance(c.instance);
  auto* item = window->findChild<QAction*>(QStringLiteral("ScpiServerItem"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), c.itemText);

  QTcpServer probe;
  // Binding the port for a moment tells which branch applies. The probe is closed before the
  // trigger, or it would itself keep the server off the port.
  const bool free = probe.listen(QHostAddress::LocalHost, c.port);
  probe.close();
  item->trigger();
  if (free) {
    EXPECT_EQ(scpi->server().port(), c.port);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window->statusNotice()->notice(), c.notice);
    // Connecting to the port of the row, not to one the server reports, shows that a client
    // relying on the menu text gets through.
    client.connectToHost(QHostAddress::LocalHost, c.port);
    ASSERT_TRUE(client.waitForConnected(5000));
    EXPECT_EQ(ask("*IDN?"), "Brastel,FGX01,0," FGX01_VERSION);
  } else {
    // Stops here unless there is exactly one box, since the next check reads boxes[0].
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "port " << c.port << " is taken on this machine";
    EXPECT_TRUE(dialogs.boxes[0].text.contains("127.0.0.1:" + QString::number(c.port)))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(item->isChecked());
  }
}

// The first row expects an empty notice because its port is the usual one; the others have to name
// theirs. The ampersand is Qt's mnemonic mark and is part of what text() returns.
INSTANTIATE_TEST_SUITE_P(Table, ScpiMenuPort,
                         ::testing::Values(MenuPortCase{1, "S&CPI Server on Port 5025", 5025, ""},
                                           MenuPortCase{2, "S&CPI Server on Port 5026", 5026,
                                                        "SCPI server listening on 127.0.0.1:5026"},
                                           MenuPortCase{16, "S&CPI Server on Port 5040", 5040,
                                                        "SCPI server listening on "
                                                        "127.0.0.1:5040"}));

// The port is 5025 + (instance - 1), so instance 16 gets 5025 + 15 = 5040.
TEST(ScpiDefaultPort, TheFirstProgramKeepsTheDocumentedPortAndEachFurtherOneHasTheNext) {
  EXPECT_EQ(ScpiServer::defaultPort(1), ScpiServer::kDefaultPort);
  EXPECT_EQ(ScpiServer::kDefaultPort, 5025);
  EXPECT_EQ(ScpiServer::defaultPort(2), 5026);
  EXPECT_EQ(ScpiServer::defaultPort(16), 5040);
}

// Where the command line has it listen: told in the window when a client cannot guess it.
TEST_F(ScpiPanelTest, AListeningPlaceOtherThanTheFirstProgramsUsualOneIsShown) {
  startConnected();
  ASSERT_TRUE(window->statusNotice()->notice().isEmpty());
  for (const int instance : {1, 2}) {
    scpi->serveInstance(instance);
    // Port 0 lets the system choose a free port, which no client can know beforehand, so the
    // notice is expected even for instance 1.
    const Result<quint16> port = scpi->listen(QHostAddress::LocalHost, 0);
    ASSERT_TRUE(port) << port.reason();
    EXPECT_EQ(window->statusNotice()->notice(),
              "SCPI server listening on 127.0.0.1:" + QString::number(*port))
        << "instance " << instance;
    // Clears the notice, so the next round and the failure below are not judged by text left over
    // from this one.
    window->showNotice(QString());
  }
  // Stays open to the end of the test, which keeps its port occupied and makes the listen() below
  // fail.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  EXPECT_FALSE(scpi->listen(QHostAddress::LocalHost, taken.serverPort()));
  EXPECT_TRUE(window->statusNotice()->notice().isEmpty()) << "a failure says nothing there";
}

}  // namespace

}  // namespace fgx01
