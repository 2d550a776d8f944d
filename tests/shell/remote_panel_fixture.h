#pragma once

#include <QDir>
#include <QFile>
#include <string>

#include "app/front_panel_assembly.h"
#include "front_panel_fixture.h"
#include "remote/remote_blocks.h"
#include "windows/fgx200_poller.h"
#include "windows/tformx1.h"

namespace fgx01 {

// The main window with its remote-control blocks, in a runtime folder of the test's own, so that
// no other test or running program shares them. Its helpers are public: table cases reach them
// through the fixture.
class RemotePanelTest : public FrontPanelTest {
 public:
  using FrontPanelTest::bus;
  using FrontPanelTest::click;
  using FrontPanelTest::controls;
  using FrontPanelTest::dialogs;
  using FrontPanelTest::reports;
  using FrontPanelTest::window;

  void SetUp() override {
    FrontPanelTest::SetUp();
    const QString runtime = folder.path() + "/runtime";
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto opened = RemoteBlocks::openIn(QFile::encodeName(runtime).toStdString(), "");
    ASSERT_TRUE(opened) << opened.reason();
    blocks = std::move(*opened);
  }

  void TearDown() override {
    FrontPanelTest::TearDown();
    window.reset();
    blocks.reset();
  }

  // Past the start-up probe with a generator, the pollers' timers stopped: polls are run one at a
  // time by the test.
  void startRemote() {
    plugGenerator();
    FrontPanel built = buildFrontPanel(link, folders, blocks.get());
    window = std::move(built.window);
    scpi = built.scpi;
    controls = PanelControls(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    runStartupTicks();
    window->Remote->Timer5.stop();
    window->Formx1->FastTimer1.stop();
    bus.writes.clear();
  }

  void poll() {
    window->Remote->Timer5Timer();
    window->Remote->Timer5.stop();
  }

  void command(std::int32_t function, std::int32_t millihertz, std::int32_t millivolts,
               std::int32_t offsetMillivolts) {
    remoteSlots().set(1, function);
    remoteSlots().set(2, millihertz);
    remoteSlots().set(3, millivolts);
    remoteSlots().set(4, offsetMillivolts);
  }

  SharedBlock& remoteSlots() { return blocks->FGX200Data(); }

  std::unique_ptr<RemoteBlocks> blocks;
};

}  // namespace fgx01
