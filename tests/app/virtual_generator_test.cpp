/*
 * Plays a user at the front panel with synthetic clicks and keys and checks the 65-byte reports
 * that end up in a capture file, which stands in for the generator. The tests build a
 * GeneratorConnection, hand its link and watcher to buildFrontPanel, and run the Qt event loop
 * until reports turn up or a time limit passes. A file named like the capture file with .unplugged
 * appended makes the generator absent, so creating and removing it plays pulling out and plugging
 * in. At the end the window is closed before finish() is called, and the closing report is looked
 * for only after that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <vector>

#include "app/front_panel_assembly.h"
#include "app/generator_connection.h"
#include "device/capture_file_bus.h"
#include "device/hid_link.h"
#include "shell/help_viewer.h"
#include "support/expected_frame.h"
#include "support/held_writes_bus.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/writer_deliveries.h"
#include "widgets/image_widget.h"

namespace fgx01 {

// The whole way from a click to the virtual generator's file, as the program builds it: the
// capture file, the writer thread, the watcher of the bus, the link and the window.
namespace {

using Bytes = std::vector<std::uint8_t>;

// Cuts the file into 65-byte records. A file that cannot be opened gives an empty list, so callers
// can poll before the first write. A tail shorter than a record is dropped, which keeps a
// half-written report out of the count: 150 bytes give two reports, at offsets 0 and 65, and the
// last 20 bytes are ignored.
std::vector<Bytes> capturedReports(const QString& path) {
  QFile file(path);
  std::vector<Bytes> reports;
  if (!file.open(QIODevice::ReadOnly)) return reports;
  const QByteArray all = file.readAll();
  for (qsizetype at = 0; at + 65 <= all.size(); at += 65) {
    reports.emplace_back(all.begin() + at, all.begin() + at + 65);
  }
  return reports;
}

// The assertion returns from this helper only, so a marker that cannot be created is recorded as a
// failure while the calling test runs on.
void touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The first of the two reports in which the tests expect the panel's state; a level report follows
// it.
const Bytes kSine1k = expectedFrame(
    {14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0});

// The level reports at the start-up amplitude, the output on, for a sine and a square.
const Bytes kSineLevel = expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 1});
// Differs from the sine's level report in the last payload byte only, 2 in place of 1.
const Bytes kSquareLevel = expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 2});

}  // namespace

// Follows one generator that is absent at the start, plugged in, pulled out and plugged in again.
// Settings made while it is away are not queued up: each return brings exactly two reports with
// what the panel shows at that moment.
TEST(VirtualGenerator, PulledOutAndPluggedInAgainItGetsWhatThePanelShows) {
  using namespace std::chrono_literals;
  // Declared first and so destroyed last, after the window and the connection that work with files
  // inside it.
  QtScratchFolder folder;
  ASSERT_TRUE(folder.isValid());
  const QString capture = folder.path() + "/reports.bin";
  const QString unplugged = capture + ".unplugged";
  // The marker has to exist before the connection is built, or the start would find a generator
  // and the box checked below would not come up.
  touch(unplugged);
  RecordingDialogs dialogs;
  ProgramFolders folders;
  folders.program = folder.path() + "/";
  folders.settings = folder.path() + "/data/Brastel/FGX01";

  // encodeName gives the bytes the file system uses for the name, so a scratch path with
  // characters outside ASCII still leads to the same file.
  GeneratorConnection generator(std::vector<std::string>{QFile::encodeName(capture).toStdString()});
  // Declared after the connection, so the window is destroyed first and does not outlive the link
  // and the watcher it was given.
  const std::unique_ptr<TForm1> window =
      buildFrontPanel(generator.link(), folders, nullptr, &generator.watcher()).window;
  const PanelControls controls(*window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Timer3 runs during the start, so the boxes are counted only once it has stopped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Timer3.isActive(); }, 3000));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "No FGX01 connected.");

  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  // A report sent by mistake gets 300 ms of running event loop to reach the file before the file
  // is found empty.
  QTest::qWait(300);
  EXPECT_TRUE(capturedReports(capture).empty()) << "nothing is sent to a generator not there";

  ASSERT_TRUE(QFile::remove(unplugged));
  // Waiting for at least two and then comparing the whole list also catches a third report, such
  // as a replay of the click made while the generator was out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 2; }, 1000))
      << "plugged in: noticed within a second";
  EXPECT_EQ(capturedReports(capture),
            (std::vector<Bytes>{kSine1k, expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 1})}));
  EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected");

  touch(unplugged);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->connectionStatus()->text() == "FGX01 disconnected"; }, 1000))
      << "pulled out: noticed within a second";
  QTest::mouseClick(controls.Image8, Qt::LeftButton);
  // Without the clear, the typed digit would be added to the text already in the field.
  controls.Edit7->clear();
  QTest::keyClicks(controls.Edit7, QStringLiteral("4"));
  QTest::keyClick(controls.Edit7, Qt::Key_Return);
  QTest::qWait(1300);  // the amplitude's deferred apply, which nothing can take
  EXPECT_EQ(capturedReports(capture).size(), 2u);

  ASSERT_TRUE(QFile::remove(unplugged));
  // The file keeps the two reports of the first connection, so the two of the second bring the
  // count to four and stand at indexes 2 and 3.
  ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 4; }, 1000));
  const std::vector<Bytes> reports = capturedReports(capture);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[2], kSine1k);
  // Only the fifth byte differs from the level report of the first plug-in: 97 in place of 121.
  EXPECT_EQ(reports[3], expectedFrame({14, 5, 0, 127, 97, 0, 0, 1, 1})) << "4 V now";
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "no box after the start";

  window->close();
  EXPECT_TRUE(generator.finish());
  EXPECT_EQ(capturedReports(capture).back(), expectedFrame({20}));
}

// Two virtual generators with their files in two folders: the program drives the last listed,
// and notices it pulled out and plugged in again through the folder of its own file; the other
// file never gets a report, and pulling out the other generator leaves the driven one alone.
TEST(VirtualGenerator, OfTwoInTwoFoldersTheDrivenOneIsFollowedThroughItsOwnFolder) {
  QtScratchFolder folder;
  ASSERT_TRUE(folder.isValid());
  // Opening a file for writing does not create its parent folder, so without this the marker in
  // bench could not be made.
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/bench"));
  const QString other = folder.path() + "/A1.bin";
  const QString driven = folder.path() + "/bench/B2.bin";
  RecordingDialogs dialogs;
  ProgramFolders folders;
  folders.program = folder.path() + "/";
  folders.settings = folder.path() + "/data/Brastel/FGX01";

  // The order of the list decides which generator is driven, so the file in the subfolder has to
  // come last.
  GeneratorConnection generator(std::vector<std::string>{QFile::encodeName(other).toStdString(),
                                                         QFile::encodeName(driven).toStdString()});
  const std::unique_ptr<TForm1> window =
      buildFrontPanel(generator.link(), folders, nullptr, &generator.watcher()).window;
  const PanelControls controls(*window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Timer3.isActive(); }, 3000));
  ASSERT_EQ(generator.link().state(), LinkState::Connected);
  // The serial is the file's name without folder and extension, bench/B2.bin giving B2, so this
  // shows which of the two was chosen.
  EXPECT_EQ(generator.link().deviceSerial(), "B2");
  QTest::mouseClick(controls.GrSpeedButton12, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !capturedReports(driven).empty(); }, 1000));

  touch(driven + ".unplugged");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return generator.link().state() == LinkState::Disconnected; }, 1000))
      << "pulled out: noticed within a second";
  // Counted while the generator is out, so growth after this point comes from the reconnect.
  const std::size_t sentBefore = capturedReports(driven).size();
  ASSERT_TRUE(QFile::remove(driven + ".unplugged"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(driven).size() > sentBefore; }, 1000))
      << "plugged in again: it gets the panel's state";
  EXPECT_EQ(generator.link().state(), LinkState::Connected);

  touch(other + ".unplugged");
  // Leaves time for a wrong reaction to show; an immediate check would pass before the folder's
  // change had been looked at.
  QTest::qWait(300);
  EXPECT_EQ(generator.link().state(), LinkState::Connected) << "the other one was pulled out";

  window->close();
  EXPECT_TRUE(generator.finish());
  EXPECT_EQ(capturedReports(driven).back(), expectedFrame({20}));
  EXPECT_TRUE(capturedReports(other).empty());
  EXPECT_TRUE(dialogs.boxes.empty());
}

// FILE.unplugged made and removed between two readings of the folder's changes, while a burst of
// settings fails on it: the watcher never sees the generator go. The failed write is looked at
// while the generator is out, or only once it is back.
TEST(VirtualGenerator, UnpluggedForAMomentDuringABurstItIsFoundAgainAndGetsThePanelsState) {
  struct Case {
    const char* name;
    // Chooses whether the writer's report of the failure is handled before the marker is removed
    // or reaches the link through the ordinary event loop afterwards.
    bool toldWhileOut;
  };
  const Case cases[] = {{"the failure told while it is out", true},
                        {"the failure told once it is back", false}};
  for (const Case& c : cases) {
    QtScratchFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString capture = folder.path() + "/reports.bin";
    const QString unplugged = capture + ".unplugged";
    RecordingDialogs dialogs;
    ProgramFolders folders;
    folders.program = folder.path() + "/";
    folders.settings = folder.path() + "/data/Brastel/FGX01";
    CaptureFileBus device(QFile::encodeName(capture).toStdString());
    // Sits between the link and the capture file so the test can hold writes back. The connection
    // therefore takes a ready bus and, separately, the folder to watch. The three objects are
    // declared in order of dependence and destroyed in reverse.
    HeldWritesBus held(device);
    GeneratorConnection generator(held, QFile::encodeName(folder.path()).toStdString());
    const std::unique_ptr<TForm1> window =
        buildFrontPanel(generator.link(), folders, nullptr, &generator.watcher()).window;
    const PanelControls controls(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.name;
    // Calls the timer's handler directly instead of waiting for it, three times at most, and stops
    // early once the start is over.
    for (int tick = 0; tick < 3 && window->Timer3.isActive(); ++tick) window->Timer3Timer();
    ASSERT_EQ(generator.link().state(), LinkState::Connected) << c.name;
    QTest::mouseClick(controls.GrSpeedButton12, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 2; }, 1000));
    ASSERT_EQ(capturedReports(capture), (std::vector<Bytes>{kSine1k, kSquareLevel})) << c.name;

    // The writes of both clicks wait at the gate until the marker exists, so they meet an absent
    // generator and fail.
    held.closeGate();
    QTest::mouseClick(controls.GrSpeedButton13, Qt::LeftButton);
    QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
    // From here until the marker is gone the event loop runs only what the case lets through.
    touch(unplugged);
    held.openGate();
    // The burst must be over before the marker goes: a write still pending would then succeed and
    // add a report to the list compared below.
    ASSERT_TRUE(held.waitForWrites(6, std::chrono::seconds(10))) << c.name;
    if (c.toldWhileOut) {
      // Runs the writer's deliveries while the marker is still there, so the link finds the
      // generator gone and changes to Disconnected.
      ASSERT_TRUE(runWriterDeliveries(generator.link())) << c.name;
      EXPECT_EQ(generator.link().state(), LinkState::Disconnected) << c.name;
    }
    ASSERT_TRUE(QFile::remove(unplugged));

    EXPECT_TRUE(QTest::qWaitFor([&] { return capturedReports(capture).size() >= 4; }, 3000))
        << c.name << ": found again";
    // The sine comes from the last click. The setting of the click before it was overtaken while
    // the generator was out and leaves no report of its own.
    EXPECT_EQ(capturedReports(capture),
              (std::vector<Bytes>{kSine1k, kSquareLevel, kSine1k, kSineLevel}))
        << c.name << ": the panel's state, a sine, and nothing of the failed burst";
    EXPECT_EQ(generator.link().state(), LinkState::Connected) << c.name;
    EXPECT_EQ(window->connectionStatus()->text(), "FGX01 connected") << c.name;

    window->close();
    EXPECT_TRUE(generator.finish()) << c.name;
  }
}

// The help starts with the program folder nowhere near the current one; a capture file named
// relative to the folder current at the start is still the one a reconnect writes to.
TEST(VirtualGenerator, AfterHelpAReconnectStillWritesToTheRelativeCaptureFile) {
  // Two separate folders, so a report written relative to the wrong one shows up as a file in the
  // wrong place.
  QtScratchFolder bench;
  QtScratchFolder program;
  ASSERT_TRUE(bench.isValid());
  ASSERT_TRUE(program.isValid());
  // The current folder belongs to the whole process, so it is remembered here and put back before
  // the final checks.
  const QString started = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(bench.path()));
  const QString capture = bench.path() + "/reports.bin";
  const QString unplugged = capture + ".unplugged";
  std::vector<QString> helpStarts;
  // Records the program name and claims success, so F1 starts no real process. The lambda refers
  // to the local vector and is replaced by an empty starter further down.
  setProcessStarter([&](const QString& name, const QStringList&) {
    helpStarts.push_back(name);
    return true;
  });
  RecordingDialogs dialogs;
  ProgramFolders folders;
  folders.program = program.path() + "/";
  folders.settings = program.path() + "/data/Brastel/FGX01";
  {
    // The name is relative on purpose and means the file in bench, the current folder at this
    // moment.
    GeneratorConnection generator(std::vector<std::string>{"reports.bin"});
    const std::unique_ptr<TForm1> window =
        buildFrontPanel(generator.link(), folders, nullptr, &generator.watcher()).window;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->connectionStatus()->text() == "FGX01 connected"; }, 3000));

    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_FALSE(helpStarts.empty()) << "F1 starts the help";
    const QString afterHelp = QDir::currentPath();
    touch(unplugged);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->connectionStatus()->text() == "FGX01 disconnected"; }, 1000));
    const std::size_t before = capturedReports(capture).size();
    ASSERT_TRUE(QFile::remove(unplugged));
    // Kept in a variable instead of asserted, because a failed assertion would leave the test
    // before the starter and the current folder are put back.
    const bool reconnected =
        QTest::qWaitFor([&] { return capturedReports(capture).size() >= before + 2; }, 1000);
    window->close();
    generator.finish();
    setProcessStarter({});
    QDir::setCurrent(started);

    // currentPath() comes back with symbolic links resolved, so the scratch path is made canonical
    // before the two are compared.
    EXPECT_EQ(afterHelp, QDir(bench.path()).canonicalPath()) << "the help left the folder alone";
    EXPECT_TRUE(reconnected) << "the panel's state went to the capture file after the reconnect";
    EXPECT_FALSE(QFile::exists(program.path() + "/reports.bin"));
  }
}

}  // namespace fgx01
