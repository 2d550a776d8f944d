#include "front_panel_fixture.h"

namespace fgx01 {

namespace {

using HotplugTest = FrontPanelTest;

const QByteArray kGeneratorPath = "/dev/hidraw2";

Bytes sine1k() {
  return frequencyReport(0x20, 0x76, 0x05);
}

}  // namespace

TEST_F(HotplugTest, AGeneratorPluggedInAfterStartGetsThePanelsState) {
  start();
  EXPECT_EQ(window->connectionStatus()->text(), "Looking for the FGX01");
  runStartupTicks();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "No FGX01 connected.");
  EXPECT_EQ(window->connectionStatus()->text(), "No generator (demonstration)");
  click(window->GrSpeedButton11);
  EXPECT_TRUE(bus.writes.empty());

  plugGenerator();
  window->generatorInterfaceAdded();
  EXPECT_EQ(reports(), (std::vector<Bytes>{sine1k(), levelReport(127, 121, 0, 1, 1)}));
  EXPECT_FALSE(state().demoMode) << "a generator that appears ends the demonstration";
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected");
  EXPECT_TRUE(window->connectionStatus()->toolTip().contains(kGeneratorPath));
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "no box for a change after the start";

  bus.writes.clear();
  click(window->GrSpeedButton12);
  EXPECT_EQ(reports().size(), 2u) << "the panel drives it from now on";
}

TEST_F(HotplugTest, WithTheOutputOffItGetsBothPacketsWithTheOutputOff) {
  start();
  runStartupTicks();
  plugGenerator();
  window->generatorInterfaceAdded();
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0], sine1k()) << "the frequency first";
  EXPECT_EQ(reports()[1][8], 0) << "then the level, the output off as the panel shows it";
}

TEST_F(HotplugTest, PulledOutNothingIsSentNoBoxAndPluggedInAgainItGetsTheNewState) {
  startConnected();
  click(window->GrSpeedButton11);
  bus.writes.clear();

  bus.interfaces.clear();
  window->generatorInterfaceRemoved(kGeneratorPath);
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 disconnected");
  EXPECT_FALSE(link.deviceOpen());
  click(window->GrSpeedButton12);
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_TRUE(dialogs.boxes.empty());

  plugGenerator();
  window->generatorInterfaceAdded();
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0], sine1k()) << "1 kHz, square";
  EXPECT_EQ(reports()[1], levelReport(127, 121, 0, 1, 2));
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected");
}

TEST_F(HotplugTest, ARemovalOfAnotherPathIsIgnored) {
  startConnected();
  window->generatorInterfaceRemoved("/dev/hidraw5");
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected");
  click(window->GrSpeedButton11);
  EXPECT_EQ(reports().size(), 2u);
}

TEST_F(HotplugTest, AFailingWriteWithThePathStillListedKeepsTheGeneratorOpen) {
  startConnected();
  bus.failWrites = true;
  click(window->GrSpeedButton11);
  EXPECT_EQ(bus.writes.size(), 2u) << "both packets were tried";
  EXPECT_TRUE(link.deviceOpen());
  EXPECT_EQ(link.failedWrites(), 2);
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected");
  EXPECT_TRUE(window->connectionStatus()->toolTip().contains("2 writes failed"));
  EXPECT_TRUE(dialogs.boxes.empty()) << "logged, never a box";
}

TEST_F(HotplugTest, AFailingWriteToAGeneratorThatIsGoneDisconnectsIt) {
  startConnected();
  bus.failWrites = true;
  bus.interfaces.clear();
  click(window->GrSpeedButton11);
  EXPECT_EQ(bus.writes.size(), 1u) << "the level packet is not tried after the frequency failed";
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 disconnected");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(HotplugTest, AClickBeforeTheProbeIsSentWhenTheProbeFindsTheGenerator) {
  plugGenerator();
  start();
  click(window->GrSpeedButton11);
  EXPECT_TRUE(bus.writes.empty()) << "nothing is open before the probe";
  runStartupTicks();
  EXPECT_EQ(reports(), (std::vector<Bytes>{sine1k(), levelReport(127, 121, 0, 1, 1)}));
}

TEST_F(HotplugTest, AGeneratorPluggedInWhileTheStartBoxIsOpenEndsTheDemonstration) {
  dialogs.modalMilliseconds = 300;
  start();
  QTimer::singleShot(100, window.get(), [this] {
    plugGenerator();
    window->generatorInterfaceAdded();
  });
  runStartupTicks();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_FALSE(state().demoMode);
  EXPECT_EQ(reports().size(), 2u);
  click(window->GrSpeedButton11);
  EXPECT_EQ(reports().size(), 4u);
}

TEST_F(HotplugTest, AGeneratorWithoutAccessRightsIsShownWithTheHint) {
  plugGenerator();
  bus.failOpen("/dev/hidraw2", HidAccess::Write, "Permission denied");
  bus.failOpen("/dev/hidraw2", HidAccess::Read, "Permission denied");
  start();
  runStartupTicks();
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 found, no access");
  const QString hint = window->connectionStatus()->toolTip();
  EXPECT_TRUE(hint.contains("/dev/hidraw2")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("Permission denied")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("udev rule")) << hint.toStdString();
}

}  // namespace fgx01
