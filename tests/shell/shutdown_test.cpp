#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

#include "app/front_panel_assembly.h"
#include "remote_panel_fixture.h"
#include "settings/settings_file.h"
#include "windows/tform900.h"

namespace fgx01 {

// The close command is the last thing the generator hears, whatever was running when the program
// closed, even while the "Unable to write" box keeps an event loop of its own going.

namespace {

class ShutdownTest : public RemotePanelTest {
 public:
  // The whole program's timers run: the pollers, the start-up ticks, the engine's.
  void startRunning() {
    plugGenerator();
    window = buildFrontPanel(link, folders, blocks.get()).window;
    controls = PanelControls(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    waitForProbe();
    click(controls.GrSpeedButton11);
  }

  // A folder where the settings file should be: every settings write fails, so the close shows
  // its "Unable to write to" box, which stays open for a while.
  void makeSettingsUnwritable() {
    ASSERT_TRUE(QDir().mkpath(folders.settings + "/FGX01.ini"));
    dialogs.modalMilliseconds = 1200;
  }

  // The reports from the close command on; the close command must be the first and only one.
  std::vector<Bytes> reportsFromCloseCommand() const {
    const std::vector<Bytes> all = reports();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == expectedFrame({20})) return {all.begin() + static_cast<long>(i), all.end()};
    }
    return {};
  }
};

struct RunningCase {
  const char* situation;
  std::function<void(ShutdownTest&)> setUp;  // right before the window closes
};

void PrintTo(const RunningCase& c, std::ostream* out) {
  *out << c.situation;
}

class WhileClosing : public ShutdownTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(WhileClosing, NothingFollowsTheCloseCommand) {
  startRunning();
  makeSettingsUnwritable();
  GetParam().setUp(*this);
  window->close();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Unable to write to "))
      << dialogs.boxes[0].text.toStdString();
  QTest::qWait(300);
  EXPECT_EQ(reportsFromCloseCommand(), (std::vector<Bytes>{expectedFrame({20})}));
}

const RunningCase kRunningCases[] = {
    {"a remote command written just before",
     [](ShutdownTest& t) {
       SharedBlock& block = t.blocks->FGX200Data();
       block.set(1, 3);
       block.set(2, 2000000);
       block.set(3, 4000);
     }},
    {"a direct-mode remote change written just before",
     [](ShutdownTest& t) {
       SharedBlock& block = t.blocks->FGX200Data();
       block.set(1, 0);
       block.set(2, 3000000);
       block.set(3, 2000);
     }},
    {"a slider's deferred apply pending",
     [](ShutdownTest& t) { t.controls.TrackBar7->setValue(30); }},
    {"a wave sequence playing 50 ms steps over and over",
     [](ShutdownTest& t) {
       TForm900* sequence = &t.window->waveSequence();
       sequence->show();
       sequence->Memo1->setPlainText(
           QStringLiteral("1\t1000\t0\t5\t0.05\n2\t2000\t0\t4\t0.05\n3\t3000\t0\t3\t0.05"));
       sequence->CheckBox1->setChecked(true);
       t.click(sequence->Button1);
       ASSERT_TRUE(QTest::qWaitFor([sequence] { return sequence->SequenceLineIndex > 1; }, 3000));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, WhileClosing, ::testing::ValuesIn(kRunningCases));

TEST_F(ShutdownTest, TrimsNeverReadAreNotWrittenOver) {
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  QFile stored(folders.settings + "/FGX01.ini");
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write("[Calibration]\nOffset=2\nGain_1=8\nGain_2=9\n");
  stored.close();

  // Closed before the third start-up tick reads the trims.
  window = buildFrontPanel(link, folders).window;
  window->show();
  window->close();
  window.reset();

  SettingsFile after((folders.settings + "/FGX01.ini").toStdString());
  EXPECT_EQ(after.readInteger("Calibration", "Offset", -1), 2);
  EXPECT_EQ(after.readInteger("Calibration", "Gain_1", -1), 8);
  EXPECT_EQ(after.readInteger("Calibration", "Gain_2", -1), 9);
  EXPECT_EQ(after.readInteger("Menu", "Skin", -1), 1) << "what was read is still stored";
}

TEST_F(ShutdownTest, CloseSequenceSaysItIsDoneOnceEvenWhenHidden) {
  startRunning();
  int done = 0;
  QObject::connect(window.get(), &TForm1::closeSequenceDone, [&done] { ++done; });
  window->hide();
  window->close();
  window->close();
  EXPECT_EQ(done, 1);
}

}  // namespace

}  // namespace fgx01
