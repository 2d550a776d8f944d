/*
 * Runs the front panel window from start-up to close and checks what the user, the settings file
 * and the bus get to see. A test first arranges its world, by writing FGX01.ini or plugging a
 * generator, because start() and the ticks after it act on what they find. waitForProbe() then
 * carries the window past the third start-up tick, where the generator is looked for and the trims
 * are read. Results are read from the recorded dialog boxes, the panel state and the bus writes,
 * and after window->close() from the settings file. The last group changes file permissions and
 * may therefore run its check in a second process under another user.
 */
#include <sys/stat.h>

#include <QFile>
#include <QTextStream>
#include <cstdlib>
#include <filesystem>

#include "../support/other_user.h"
#include "front_panel_fixture.h"
#include "settings/settings_file.h"
#include "shell/connection_status.h"
#include "shell/status_notice.h"

namespace fgx01 {

namespace {

using StartupTest = FrontPanelTest;

QString iniPath(const ProgramFolders& folders) {
  return folders.settings + "/FGX01.ini";
}

// Gives the file's lines without blank ones and without blanks at their ends, so a comparison
// depends on content and order only. A file that cannot be opened gives an empty list, which then
// fails the comparison in the calling test.
QStringList iniLines(const ProgramFolders& folders) {
  QFile file(iniPath(folders));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList lines;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  }
  return lines;
}

// Call this before start(), since the window position is read there. The file is closed when the
// function ends, so its text is on disk by then. A failed ASSERT leaves only this helper: the
// calling test records the failure but goes on.
void writeIni(const ProgramFolders& folders, const QString& text) {
  QDir().mkpath(folders.settings);
  QFile file(iniPath(folders));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

TEST_F(StartupTest, WithoutGeneratorTheBoxComesOnceAndDemoModeHolds) {
  start();
  EXPECT_TRUE(dialogs.boxes.empty()) << "the probe waits for the third start-up tick";
  waitForProbe();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "information");
  EXPECT_EQ(dialogs.boxes[0].text, "No FGX01 connected.");
  // The box is placed relative to the window's frame, 63 to the right and 100 down, so the check
  // holds wherever the window stands.
  EXPECT_EQ(dialogs.boxes[0].topLeft, window->frameGeometry().topLeft() + QPoint(63, 100));
  EXPECT_TRUE(state().demoMode);

  // With no generator these clicks must still change the panel, yet neither send anything nor
  // bring the box a second time.
  click(controls.GrSpeedButton11);
  click(controls.GrSpeedButton3);
  // Gives delayed work time to run; without the wait an empty write list would prove little.
  QTest::qWait(300);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine) << "the front panel works as usual";
}

// Finding the generator opens the device but leaves its settings alone: the handle is open after
// the probe while the write list is still empty.
TEST_F(StartupTest, WithGeneratorNothingIsSentBeforeTheFirstClick) {
  plugGenerator();
  start();
  waitForProbe();
  QTest::qWait(200);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(state().demoMode);
  EXPECT_TRUE(link.deviceOpen());
  EXPECT_TRUE(bus.writes.empty());
}

// A generator that is present but refuses access gets a warning with the node and the system's
// reason, in place of the plain "No FGX01 connected." box. The panel then behaves as it does
// without one.
TEST_F(StartupTest, GeneratorThatCannotBeOpenedIsExplainedAndRunsInDemoMode) {
  plugGeneratorWithoutAccess();
  start();
  waitForProbe();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_TRUE(dialogs.boxes[0].text.contains("/dev/hidraw2"));
  EXPECT_TRUE(dialogs.boxes[0].text.contains("Permission denied"));
  EXPECT_TRUE(dialogs.boxes[0].text.contains("udev"));
  EXPECT_TRUE(state().demoMode);
  click(controls.GrSpeedButton11);
  EXPECT_TRUE(bus.writes.empty());
}

// The box and the connection's details send the user to what the package installs: the help
// topic by its title and the manual page.
TEST_F(StartupTest, NoAccessNamesTheHelpTopicAndTheManualPage) {
  plugGeneratorWithoutAccess();
  start();
  waitForProbe();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const QString texts[] = {dialogs.boxes[0].text,
                           QString::fromStdString(connectionStatus(link).detail)};
  // Both texts must carry the same directions, so a change to the wording in one place has to be
  // made in the other as well.
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.contains("\"Access to the generator\" in the help"));
    EXPECT_TRUE(text.contains("\"man fgx01\""));
    EXPECT_FALSE(text.contains("README"));
  }
}

TEST_F(StartupTest, TrimsAreReadOnTheThirdTick) {
  // Each value tests something different: 0 must not be taken for a missing entry, 10 is a plain
  // decimal, and $3 is hexadecimal in the dollar notation and must give 3.
  writeIni(folders, "[Calibration]\nOffset=0\nGain_1=10\nGain_2=$3\n");
  start();
  // Right after start() the trim still has its default of 5, although the file already says 10.
  // The stored value arrives with the tick that waitForProbe() waits for.
  EXPECT_EQ(state().trims.Gain_1, 5);
  waitForProbe();
  EXPECT_EQ(state().trims.Offset, 0);
  EXPECT_EQ(state().trims.Gain_1, 10);
  EXPECT_EQ(state().trims.Gain_2, 3);
}

// Starts without a settings file, so the file written at close holds the defaults: position 6 and
// 21, skin 1 and all three trims 5. The complete list is compared, so a new key, a lost key or a
// different order fails here.
TEST_F(StartupTest, ShutdownSendsTheCloseCommandAndWritesTheFirstRunFile) {
  // The size is taken before the close and put into the expected lines, because it depends on the
  // font and style of the machine.
  startConnected();
  // The first window is as large as its controls need (see the panel looks tests).
  const QSize first = window->size();
  window->close();
  EXPECT_EQ(reports(), (std::vector<Bytes>{expectedFrame({20})}));
  const QStringList expected = {"[ScopeMainForm]",
                                "Top=6",
                                "Left=21",
                                QStringLiteral("Width=%1").arg(first.width()),
                                QStringLiteral("Height=%1").arg(first.height()),
                                "[Menu]",
                                "Skin=1",
                                "[Calibration]",
                                "Offset=5",
                                "Gain_1=5",
                                "Gain_2=5"};
  EXPECT_EQ(iniLines(folders), expected);
}

// The one box counted at the end is the one the probe brought up. Closing must add none, although
// there is no device to take the close command.
TEST_F(StartupTest, CloseCommandGoesOutEvenWithoutGenerator) {
  start();
  waitForProbe();
  window->close();
  EXPECT_TRUE(bus.writes.empty()) << "no handle: the write fails quietly";
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "no error box at shutdown";
}

TEST_F(StartupTest, StoredPositionInHexadecimalAndSkinNineAreKept) {
  // 0x20 is 32 and $30 is 48, so both hexadecimal notations are covered. "abc" is no number, so
  // the height falls back to the size the window asks for, while the valid width beside it is
  // still used.
  writeIni(folders, "[ScopeMainForm]\nTop=0x20\nLeft=$30\nWidth=500\nHeight=abc\n[Menu]\nSkin=9\n");
  start();
  EXPECT_EQ(window->y(), 32);
  EXPECT_EQ(window->x(), 48);
  EXPECT_EQ(window->width(), 500);
  EXPECT_EQ(window->height(), window->sizeHint().height()) << "the first window's height";
  waitForProbe();
  // No menu item stands for skin 9, so none is ticked. The number must survive all the same, and
  // the close writes 9 back.
  for (QAction* item : controls.SkinItems) EXPECT_FALSE(item->isChecked());
  window->close();
  // Opened only after the close, so that it reads what the closing window wrote. Top comes back as
  // 32 whichever notation the file had before.
  SettingsFile ini(iniPath(folders).toStdString());
  EXPECT_EQ(ini.readInteger("Menu", "Skin", 0), 9);
  EXPECT_EQ(ini.readInteger("ScopeMainForm", "Top", 0), 32);
}

TEST_F(StartupTest, MinimisedAtCloseKeepsTheEarlierPosition) {
  writeIni(folders, "[ScopeMainForm]\nTop=40\nLeft=50\nWidth=452\nHeight=355\n");
  start();
  // The move to 300, 200 makes the window's position differ from the stored one. If the close
  // stored the position of a minimised window, 40 and 50 would be lost.
  window->move(300, 200);
  window->setWindowState(Qt::WindowMinimized);
  window->close();
  SettingsFile ini(iniPath(folders).toStdString());
  EXPECT_EQ(ini.readInteger("ScopeMainForm", "Top", 0), 40);
  EXPECT_EQ(ini.readInteger("ScopeMainForm", "Left", 0), 50);
  // The file written above has no [Menu] section, so a 1 here can only come from the close.
  EXPECT_EQ(ini.readInteger("Menu", "Skin", 0), 1) << "the rest is still written";
}

TEST_F(StartupTest, UnwritableSettingsGiveTheErrorBoxAndNoCrash) {
  // A plain file where the settings folder should be: nothing can be written below it.
  folders.settings = folder.path() + "/blocked/FGX01";
  QFile blocker(folder.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  start();
  waitForProbe();
  // Drops the box about the missing generator, so that the single box counted below is the one
  // from the close.
  dialogs.boxes.clear();
  window->close();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  const QString text = dialogs.boxes[0].text;
  // The text starts with the full file path and ends with the reason from the system. Creating a
  // folder below a plain file fails with "Not a directory", which holds for root too, so this test
  // needs no change of user.
  EXPECT_TRUE(text.startsWith("Unable to write to " + iniPath(folders) + ": "))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(": Not a directory")) << "the system's reason: " << text.toStdString();
}

}  // namespace

namespace {

// A settings path that is a FIFO or a folder: the window says so at once, starts with its
// defaults, and never waits on the file.
class UnusableSettingsFile : public FrontPanelTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableSettingsFile, IsNamedInABoxAndTheDefaultsApply) {
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  const QString path = iniPath(folders);
  if (QString(GetParam()) == "fifo") {
    // Opening a FIFO for reading normally blocks until some process opens it for writing. No one
    // does here, so a start that simply opened the path would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else {
    // Creates a folder with the very name of the settings file.
    ASSERT_TRUE(QDir().mkpath(path));
  }
  start();
  // Counted before waitForProbe(), so the box about the missing generator is not among them and
  // the warning is shown to come from start() itself.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith("The settings file " + path + " cannot be used ("))
      << dialogs.boxes[0].text.toStdString();
  // The trims are read on a later tick than the skin, so the defaults are checked only once that
  // tick has passed and the unusable file could have done harm there too.
  waitForProbe();
  EXPECT_EQ(window->skinNumber(), 1);
  EXPECT_EQ(state().trims.Offset, 5);
  EXPECT_EQ(state().trims.Gain_1, 5);
  EXPECT_EQ(state().trims.Gain_2, 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableSettingsFile, ::testing::Values("fifo", "folder"));

}  // namespace

namespace {

// The list is static because a Qt message handler is a plain function and cannot carry a pointer
// to the test. It outlives each test and has to be cleared before use.
std::vector<std::pair<QString, QString>>& settingsMessages() {
  static std::vector<std::pair<QString, QString>> messages;
  return messages;
}

// Stays installed only while start() runs. Messages of other categories are dropped during that
// time, so they neither count nor appear.
void keepSettingsMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (QString::fromLatin1(context.category) == "fgx01.settings") {
    settingsMessages().emplace_back(QString::fromLatin1(context.category), text);
  }
}

// One row of the table: which permissions are taken away and what the window must say about it.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct UnwritableSettingsCase {
  const char* name;
  bool readOnlyFolder;
  bool readOnlyFile;
  // The reason in the notice; %1 stands for the settings folder. Empty: no notice at all.
  const char* reason;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as raw bytes.
void PrintTo(const UnwritableSettingsCase& c, std::ostream* out) {
  *out << c.name;
}

// The check returns a bool instead of using EXPECT, since it may run in a child process. Failures
// recorded there do not reach the parent, which sees only the exit code and stderr.
class UnwritableSettingsAtStart : public FrontPanelTest,
                                  public ::testing::WithParamInterface<UnwritableSettingsCase> {
 protected:
  // Starts the window and compares what it tells with `expected`; false with a line on stderr
  // for whatever differs.
  bool toldAsExpected(const QString& expected) {
    // Removes what an earlier case left in the shared list, so the count below belongs to this
    // start alone.
    settingsMessages().clear();
    const QtMessageHandler earlier = qInstallMessageHandler(keepSettingsMessage);
    start();
    // Put back at once, so that later messages take their usual way again.
    qInstallMessageHandler(earlier);
    const QString notice = window->statusNotice()->notice();
    const bool noticeRight = notice == expected;
    // With no notice expected the category must stay silent. Otherwise exactly one line is allowed
    // and it must equal the notice, so telling the user twice fails too.
    const bool logRight = expected.isEmpty() ? settingsMessages().empty()
                                             : settingsMessages().size() == 1 &&
                                                   settingsMessages()[0].second == expected;
    if (!noticeRight) std::fprintf(stderr, "notice: %s\n", qPrintable(notice));
    if (!logRight) std::fprintf(stderr, "%zu lines on fgx01.settings\n", settingsMessages().size());
    if (!dialogs.boxes.empty())
      std::fprintf(stderr, "a box: %s\n", qPrintable(dialogs.boxes[0].text));
    // The test wrote Skin=3, and the default is 1. A 3 here shows that a file which cannot be
    // written is still read.
    return noticeRight && logRight && dialogs.boxes.empty() && window->skinNumber() == 3;
  }
};

// As a user whom the permissions bind (root is not bound): the notice comes once, in the status
// bar and on the fgx01.settings category, with the path and the system's reason, and no box
// waits for anyone. Run as root, the check runs in a fresh process of this program (a window in a
// forked copy of a process with threads could wait forever on a lock), which drops to the other
// user first.
TEST_P(UnwritableSettingsAtStart, IsToldOnceWithoutABox) {
  const UnwritableSettingsCase& c = GetParam();
  writeIni(folders, "[Menu]\nSkin=3\n");
  const QString path = iniPath(folders);
  const QString reason = QString::fromUtf8(c.reason);
  // For the ReadOnlyFolder case the brackets hold "the folder", the settings path and "Permission
  // denied"; for ReadOnlyFile just the last part. arg() is called only when there is a %1 to fill,
  // because Qt logs a warning when the marker is missing.
  const QString expected =
      reason.isEmpty() ? QString()
                       : "Settings will not be stored: " + path + " cannot be written (" +
                             (reason.contains("%1") ? reason.arg(folders.settings) : reason) + ")";
  // The permissions are taken away only now, since writeIni() above needs them. 0444 and 0555 keep
  // the right to read and to enter the folder, so only writing is refused.
  if (c.readOnlyFile) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
  }
  if (c.readOnlyFolder) {
    ASSERT_EQ(::chmod(QFile::encodeName(folders.settings).constData(), 0555), 0);
  }
  // Without the means to change the user, the check runs here in this process.
  if (!canSwitchUser()) {
    EXPECT_TRUE(toldAsExpected(expected));
    return;
  }
  // In this style the child starts the program anew and runs this test from its beginning up to
  // the statement below, so it has a folder and a settings file of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The groups go before the user, because after setresuid() the process may no longer change
  // them. Each step needs the one before it, and the exit code is 0 only if all of them and the
  // check succeeded. std::_Exit() skips destructors, so the folder is removed by hand; its
  // permissions come back first, as files cannot be deleted from a folder without write
  // permission.
  EXPECT_EXIT(
      {
        namespace fs = std::filesystem;
        const fs::path top = folder.path().toStdString();
        bool given = ::lchown(top.c_str(), kOtherUser, kOtherGroup) == 0;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
          // The call stands before "&& given", so every entry is tried even after one has failed,
          // and a single failure still makes the result false. lchown() changes a symbolic link
          // itself and not its target.
          given = ::lchown(entry.path().c_str(), kOtherUser, kOtherGroup) == 0 && given;
        }
        const bool dropped = given && ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) == 0 &&
                             ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
        const bool told = dropped && toldAsExpected(expected);
        // This process's own folder goes with it; the temporary folder's owner cannot do that.
        ::chmod(QFile::encodeName(folders.settings).constData(), 0755);
        std::error_code ignored;
        fs::remove_all(top, ignored);
        std::_Exit(told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << "expected notice: " << expected.toStdString();
  ::chmod(QFile::encodeName(folders.settings).constData(), 0755);
}

// The Writable row is the counterpart to the other two: the same steps with full permissions must
// give neither a notice nor a log line.
INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableSettingsAtStart,
    ::testing::Values(UnwritableSettingsCase{"ReadOnlyFile", false, true, "Permission denied"},
                      UnwritableSettingsCase{"ReadOnlyFolder", true, false,
                                             "the folder %1: Permission denied"},
                      UnwritableSettingsCase{"Writable", false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace fgx01
