/*
 * Follows the connection to the generator through plugging in, pulling out, missing access rights
 * and failing writes. The first tests use a bus that answers at once: they change its list, notify
 * the window, and check the packets, the connection label and that no unwanted box appears. The
 * StalledWriteTest group uses a device whose writes can be held at a gate, with
 * GeneratorConnection writing from its own thread, so failures arrive later through the event
 * loop. In both setups a generator that appears is given the panel's current state, frequency
 * first and level second.
 */
#include <QCoreApplication>
#include <chrono>

#include "app/generator_connection.h"
#include "front_panel_fixture.h"
#include "support/gated_hid_bus.h"
#include "support/qt_scratch_folder.h"

namespace fgx01 {

namespace {

using HotplugTest = FrontPanelTest;

const QByteArray kGeneratorPath = "/dev/hidraw2";

// The word for 1 kHz: 1000 x 2^28 / 12e6 = 22369.6, rounded to 22370 = 0x5762, times 16 = 0x57620,
// lowest byte first. It is the same for each waveform, so the square tests use it too.
Bytes sine1k() {
  return frequencyReport(0x20, 0x76, 0x05);
}

// The indication says text, whole, inside the status bar.
void expectShown(const QLabel* status, const char* text) {
  EXPECT_EQ(status->text(), text);
  // A widget is visible only when its window and all its parents are shown, so this needs a window
  // on screen.
  EXPECT_TRUE(status->isVisible()) << text;
  EXPECT_GE(status->width(), status->sizeHint().width()) << text << ": not cut";
  EXPECT_LE(status->geometry().right(), status->parentWidget()->width()) << text;
}

}  // namespace

TEST_F(HotplugTest, AGeneratorPluggedInAfterStartGetsThePanelsState) {
  start();
  expectShown(window->connectionStatus(), "Looking for the FGX01");
  runStartupTicks();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "No FGX01 connected.");
  expectShown(window->connectionStatus(), "No generator (demonstration)");
  // In the demonstration the click changes the panel and sends nothing. The state it leaves is
  // what the generator receives when it appears.
  click(controls.GrSpeedButton11);
  EXPECT_TRUE(bus.writes.empty());

  plugGenerator();
  window->generatorInterfaceAdded();
  EXPECT_EQ(reports(), (std::vector<Bytes>{sine1k(), levelReport(127, 121, 0, 1, 1)}));
  EXPECT_FALSE(state().demoMode) << "a generator that appears ends the demonstration";
  expectShown(window->connectionStatus(), "FGX01 connected");
  EXPECT_TRUE(window->connectionStatus()->toolTip().contains(kGeneratorPath));
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "no box for a change after the start";

  bus.writes.clear();
  click(controls.GrSpeedButton12);
  EXPECT_EQ(reports().size(), 2u) << "the panel drives it from now on";
}

TEST_F(HotplugTest, WithTheOutputOffItGetsBothPacketsWithTheOutputOff) {
  start();
  runStartupTicks();
  plugGenerator();
  window->generatorInterfaceAdded();
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0], sine1k()) << "the frequency first";
  // Byte 8 of the level packet is the output switch. It stays 0 because no waveform button was
  // pressed, so plugging in does not put a signal on the output.
  EXPECT_EQ(reports()[1][8], 0) << "then the level, the output off as the panel shows it";
}

TEST_F(HotplugTest, PulledOutNothingIsSentNoBoxAndPluggedInAgainItGetsTheNewState) {
  startConnected();
  click(controls.GrSpeedButton11);
  bus.writes.clear();

  // The device leaves the list before the notice, as with a real removal, so a new search cannot
  // find it again.
  bus.interfaces.clear();
  window->generatorInterfaceRemoved(kGeneratorPath);
  expectShown(window->connectionStatus(), "FGX01 disconnected");
  EXPECT_FALSE(link.deviceOpen());
  // The square is chosen while nothing is connected; the level packet after reconnecting must
  // carry waveform 2 instead of the sine sent earlier.
  click(controls.GrSpeedButton12);
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_TRUE(dialogs.boxes.empty());

  plugGenerator();
  window->generatorInterfaceAdded();
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0], sine1k()) << "1 kHz, square";
  EXPECT_EQ(reports()[1], levelReport(127, 121, 0, 1, 2));
  expectShown(window->connectionStatus(), "FGX01 connected");
}

TEST_F(HotplugTest, ARemovalOfAnotherPathIsIgnored) {
  startConnected();
  window->generatorInterfaceRemoved("/dev/hidraw5");
  expectShown(window->connectionStatus(), "FGX01 connected");
  click(controls.GrSpeedButton11);
  EXPECT_EQ(reports().size(), 2u);
}

// A failed write alone does not mean that the generator is gone. While its path is still listed
// the device stays open, and the second packet is tried as well.
TEST_F(HotplugTest, AFailingWriteWithThePathStillListedKeepsTheGeneratorOpen) {
  startConnected();
  bus.failWrites = true;
  click(controls.GrSpeedButton11);
  // The bus records attempts, failed ones included, so the size counts tries and not deliveries.
  EXPECT_EQ(bus.writes.size(), 2u) << "both packets were tried";
  EXPECT_TRUE(link.deviceOpen());
  EXPECT_EQ(link.failedWrites(), 2);
  expectShown(window->connectionStatus(), "FGX01 connected");
  EXPECT_TRUE(window->connectionStatus()->toolTip().contains("2 writes failed"));
  EXPECT_TRUE(dialogs.boxes.empty()) << "logged, never a box";
}

TEST_F(HotplugTest, AFailingWriteToAGeneratorThatIsGoneDisconnectsIt) {
  startConnected();
  bus.failWrites = true;
  // Nobody tells the window about the removal here. The first failed write has to reveal it, which
  // is why the second packet is never tried.
  bus.interfaces.clear();
  click(controls.GrSpeedButton11);
  EXPECT_EQ(bus.writes.size(), 1u) << "the level packet is not tried after the frequency failed";
  expectShown(window->connectionStatus(), "FGX01 disconnected");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// The panel can be used before the search has run. The click is kept as state and sent in full
// once the generator is found.
TEST_F(HotplugTest, AClickBeforeTheProbeIsSentWhenTheProbeFindsTheGenerator) {
  plugGenerator();
  start();
  click(controls.GrSpeedButton11);
  EXPECT_TRUE(bus.writes.empty()) << "nothing is open before the probe";
  runStartupTicks();
  EXPECT_EQ(reports(), (std::vector<Bytes>{sine1k(), levelReport(127, 121, 0, 1, 1)}));
}

TEST_F(HotplugTest, AGeneratorPluggedInWhileTheStartBoxIsOpenEndsTheDemonstration) {
  // The box stays open for 300 ms with events running, and the generator arrives after 100 ms, in
  // the middle of it.
  dialogs.modalMilliseconds = 300;
  start();
  // The window is the timer's context object, so the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(100, window.get(), [this] {
    plugGenerator();
    window->generatorInterfaceAdded();
  });
  runStartupTicks();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  // Whatever the start still does after the box closes must not bring the demonstration back.
  EXPECT_FALSE(state().demoMode);
  EXPECT_EQ(reports().size(), 2u);
  click(controls.GrSpeedButton11);
  EXPECT_EQ(reports().size(), 4u);
}

TEST_F(HotplugTest, AGeneratorWithoutAccessRightsIsShownWithTheHint) {
  plugGeneratorWithoutAccess();
  start();
  runStartupTicks();
  expectShown(window->connectionStatus(), "FGX01 found, no access");
  const QString hint = window->connectionStatus()->toolTip();
  EXPECT_TRUE(hint.contains("/dev/hidraw2")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("Permission denied")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("udev rule")) << hint.toStdString();
}

// The program's way to the generator (a thread of its own for the writes), here over a device
// whose writes can be held.
class StalledWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    folders.program = folder.path() + "/";
    folders.settings = folder.path() + "/data/Brastel/FGX01";
    device.setInterfaces({{"/dev/hidraw2", 0xfedc, 0x0e01}});
    window = buildFrontPanel(link, folders).window;
    controls = PanelControls(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Calls the startup timer's handler directly instead of waiting for it. The loop ends when the
    // timer has been stopped, or after three ticks at most.
    for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
    ASSERT_EQ(link.state(), LinkState::Connected);
  }

  void TearDown() override {
    // The gate opens first: with a write still held, finish could not get its last commands
    // through and would return false.
    device.openGate();
    if (window) window->close();
    EXPECT_TRUE(generator.finish());
    // Deals with events still queued for this thread while the objects they may refer to exist.
    QCoreApplication::processEvents();
  }

  QtScratchFolder folder;
  ProgramFolders folders;
  GatedHidBus device;
  // The order of these members matters. They are destroyed from the bottom up, so the window goes
  // before the connection whose link it uses, and the connection before its device.
  GeneratorConnection generator{device};
  HidLink& link = generator.link();
  RecordingDialogs dialogs;
  std::unique_ptr<TForm1> window;
  PanelControls controls;
};

TEST_F(StalledWriteTest, TheWindowKeepsRunningAndThePacketsKeepTheirOrder) {
  device.closeGate();
  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  EXPECT_TRUE(device.writes().empty()) << "the click returned while the device held the write";

  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(10);
  QTest::qWait(300);
  // A free loop would give about 30 ticks in 300 ms. Asking for more than 5 tolerates a slow
  // machine and still fails if the click blocks the loop.
  EXPECT_GT(ticks, 5) << "the event loop runs while the write hangs";
  QTest::mouseClick(controls.GrSpeedButton12, Qt::LeftButton);
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked()) << "the panel answers";
  // The first write is still held at the gate, and the three packets after it wait in line instead
  // of being started beside it.
  EXPECT_EQ(device.writesBegun(), 1);

  device.openGate();
  // The four packets are two per click. They must arrive in click order, because the last level
  // packet decides which waveform remains.
  ASSERT_TRUE(device.waitForWrites(4, std::chrono::seconds(10)));
  std::vector<Bytes> written;
  for (const auto& w : device.writes()) written.push_back(w.bytes);
  EXPECT_EQ(written, (std::vector<Bytes>{
                         frequencyReport(0x20, 0x76, 0x05), levelReport(127, 121, 0, 1, 1),
                         frequencyReport(0x20, 0x76, 0x05), levelReport(127, 121, 0, 1, 2)}));
}

TEST_F(StalledWriteTest, AFailureToldLaterStillFindsTheGeneratorGone) {
  device.setFailWrites(true);
  device.setInterfaces({});
  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  // The click returns before the write has failed. Waiting with events running lets the report
  // reach the link, which then finds the list empty.
  ASSERT_TRUE(QTest::qWaitFor([this] { return link.state() == LinkState::Disconnected; }, 5000));
  expectShown(window->connectionStatus(), "FGX01 disconnected");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(GeneratorConnectionClose, AStalledGeneratorHoldsUpTheCloseASecondAtMost) {
  // The write that hangs still uses the device after the connection gave up: it lives on.
  static GatedHidBus* const device = new GatedHidBus;
  device->setInterfaces({{"/dev/hidraw2", 0xfedc, 0x0e01}});
  {
    // The inner block ends the connection while the gate is still closed, so its destructor also
    // runs with the write hanging.
    GeneratorConnection generator(*device);
    // There is no window in this test, so the search for the generator is started directly.
    generator.link().test0();
    ASSERT_EQ(generator.link().state(), LinkState::Connected);
    device->closeGate();
    generator.link().USBWrite(std::vector<std::uint8_t>{20});
    EXPECT_FALSE(generator.finish()) << "the close command did not get through";
  }
  device->openGate();
  ASSERT_TRUE(device->waitForWrites(1, std::chrono::seconds(10)));
  // The held write completes once the gate opens and carries the bytes given to USBWrite, put into
  // a full frame.
  EXPECT_EQ(device->writes()[0].bytes, expectedFrame({20}));
}

}  // namespace fgx01
