#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/front_panel_assembly.h"
#include "app/generator_connection.h"
#include "device/hid_link.h"
#include "fake_hidapi_fixture.h"
#include "hidapi/hidapi_bus.h"
#include "shell/tform1.h"
#include "support/expected_frame.h"
#include "support/fake_hidapi.h"
#include "support/held_writes_bus.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/writer_deliveries.h"

namespace fgx01 {

// The program's way from the front panel to a generator on the real hidapi bus (the writer
// thread, the poll of the bus, the link and the window), over the stand-in for hidapi.

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kNode = "/dev/hidraw2";

void plugGenerator() {
  fake_hidapi::plug(kNode, 0xfedc, 0x0e01);
}

// The reports hidapi took whole from the first'th write on.
std::vector<Bytes> takenFrom(std::size_t first) {
  const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
  std::vector<Bytes> taken;
  for (std::size_t i = first; i < calls.size(); ++i) {
    if (calls[i].result == static_cast<int>(calls[i].bytes.size())) taken.push_back(calls[i].bytes);
  }
  return taken;
}

// 1 kHz, then the level at the start-up amplitude with the output on, for a sine and a square.
const Bytes kOneKilohertzReport = expectedFrame(
    {14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0});
const Bytes kSineLevelReport = expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 1});
const Bytes kSquareLevelReport = expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 2});

// The window over the connection, past its start-up probe, which found the generator. Writes
// reach hidapi through a gate the test may close.
struct PanelOnHidapi {
  PanelOnHidapi() {
    folders.program = folder.path() + "/";
    folders.settings = folder.path() + "/data/Brastel/FGX01";
    window = buildFrontPanel(link, folders, nullptr, &generator.watcher()).window;
    controls = PanelControls(*window);
    window->show();
    exposed = QTest::qWaitForWindowExposed(window.get());
    for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
  }
  ~PanelOnHidapi() {
    window->close();
    EXPECT_TRUE(generator.finish());
    QCoreApplication::processEvents();
  }
  PanelOnHidapi(const PanelOnHidapi&) = delete;
  PanelOnHidapi& operator=(const PanelOnHidapi&) = delete;

  QtScratchFolder folder;
  ProgramFolders folders;
  RecordingDialogs dialogs;
  HidapiBus bus;
  HeldWritesBus held{bus};
  GeneratorConnection generator{held};
  HidLink& link = generator.link();
  std::unique_ptr<TForm1> window;
  PanelControls controls;
  bool exposed = false;
};

}  // namespace

using PanelOverHidapi = FakeHidapiTest;

// The generator pulled out and plugged in again at the same node within less than a tick of the
// poll while a burst of settings goes out: the writes on the old handles fail, and the link hears
// of it while the generator is out, or only once it is back.
TEST_F(PanelOverHidapi, PulledOutForAMomentDuringABurstItIsFoundAgainAndGetsThePanelsState) {
  struct Case {
    const char* name;
    bool toldWhileOut;
  };
  const Case cases[] = {{"the failure told while it is out", true},
                        {"the failure told once it is back", false}};
  for (const Case& c : cases) {
    fake_hidapi::reset();
    plugGenerator();
    PanelOnHidapi panel;
    ASSERT_TRUE(panel.exposed) << c.name;
    ASSERT_EQ(panel.link.state(), LinkState::Connected) << c.name;
    QTest::mouseClick(panel.controls.GrSpeedButton12, Qt::LeftButton);
    ASSERT_TRUE(panel.held.waitForWrites(2, std::chrono::seconds(10))) << c.name;
    ASSERT_EQ(takenFrom(0), (std::vector<Bytes>{kOneKilohertzReport, kSquareLevelReport}))
        << c.name;

    panel.held.closeGate();
    QTest::mouseClick(panel.controls.GrSpeedButton13, Qt::LeftButton);
    QTest::mouseClick(panel.controls.GrSpeedButton11, Qt::LeftButton);
    // From here until it is back the event loop runs only what the case lets through.
    fake_hidapi::unplug(kNode);
    panel.held.openGate();
    ASSERT_TRUE(panel.held.waitForWrites(6, std::chrono::seconds(10))) << c.name;
    if (c.toldWhileOut) {
      ASSERT_TRUE(runWriterDeliveries(panel.link)) << c.name;
      EXPECT_EQ(panel.link.state(), LinkState::Disconnected) << c.name;
    }
    const std::size_t back = fake_hidapi::writes().size();
    EXPECT_EQ(takenFrom(2), std::vector<Bytes>{}) << c.name << ": the burst failed";
    plugGenerator();

    EXPECT_TRUE(QTest::qWaitFor([&] { return takenFrom(back).size() >= 2; }, 5000))
        << c.name << ": found again";
    EXPECT_EQ(takenFrom(back), (std::vector<Bytes>{kOneKilohertzReport, kSineLevelReport}))
        << c.name << ": the panel's state, a sine";
    EXPECT_EQ(panel.link.state(), LinkState::Connected) << c.name;
    EXPECT_EQ(panel.link.failedWrites(), 0) << c.name;
    EXPECT_EQ(panel.window->connectionStatus()->text(), "FGX01 connected") << c.name;
    for (const fake_hidapi::WriteCall& call : fake_hidapi::writes()) {
      EXPECT_EQ(call.path, kNode) << c.name;
    }
  }
}

// The poll of the bus tells the window of every generator, its own or another: while a second one
// is plugged in, the title and the state name the one the window drives, by the serial number
// hidapi gives (wide characters, shown as they are).
TEST_F(PanelOverHidapi, WhileAnotherGeneratorIsPluggedInTheWindowNamesItsOwn) {
  fake_hidapi::plug(kNode, 0xfedc, 0x0e01, L"\u00c41");
  PanelOnHidapi panel;
  ASSERT_TRUE(panel.exposed);
  ASSERT_EQ(panel.link.state(), LinkState::Connected);
  const QString serial = QChar(0x00C4) + QStringLiteral("1");
  const QLabel* state = panel.window->connectionStatus();
  EXPECT_EQ(panel.window->windowTitle(), "FGX01");
  EXPECT_EQ(state->text(), "FGX01 connected");
  EXPECT_EQ(state->toolTip(),
            "Connected at " + QString::fromStdString(kNode) + " (serial number " + serial + ").");

  fake_hidapi::plug("/dev/hidraw3", 0xfedc, 0x0e01, L"B2");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return panel.window->windowTitle() == "FGX01 - " + serial; }, 5000))
      << panel.window->windowTitle().toStdString();
  EXPECT_EQ(state->text(), "FGX01 " + serial + " connected");

  fake_hidapi::unplug("/dev/hidraw3");
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.window->windowTitle() == "FGX01"; }, 5000))
      << panel.window->windowTitle().toStdString();
  EXPECT_EQ(state->text(), "FGX01 connected");
  EXPECT_EQ(panel.link.devicePath(), kNode);
}

}  // namespace fgx01
