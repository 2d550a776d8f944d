/*
 * Triggers the main window's menu actions and checks what they leave behind: skin settings, help
 * starts, opened addresses and message boxes. Nothing outside the process is launched, because the
 * tests put their own functions in place of the process starter and the address opener. Both
 * replacements outlive a test unless they are emptied, as do the current folder and the
 * application's style. The LibraryFolder tests at the end need no window and work on scratch
 * folders alone.
 */
#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <functional>

#include "front_panel_fixture.h"
#include "keyboard_steps.h"
#include "shell/about_box.h"
#include "shell/help_viewer.h"
#include "shell/library_folder.h"
#include "support/qt_scratch_folder.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// The main window's menus, with help starts recorded instead of launched.
class MenuTest : public FrontPanelTest {
 protected:
  // One recorded help start. The folder is the current one at the moment of the call, which shows
  // a change of folder even if it is undone afterwards.
  struct Start {
    QString program;
    QStringList arguments;
    QString folder;
  };

  void SetUp() override {
    FrontPanelTest::SetUp();
    ASSERT_TRUE(QDir(folder.path()).mkpath("Info"));
    originalFolder = QDir::currentPath();
    // Returning true reports a successful start to the caller, though no process runs.
    setProcessStarter([this](const QString& program, const QStringList& arguments) {
      starts.push_back({program, arguments, QDir::currentPath()});
      return true;
    });
  }

  // The starter holds this fixture's pointer, so it must not stay installed after the test. The
  // current folder belongs to the whole process and is put back for the tests that follow.
  void TearDown() override {
    FrontPanelTest::TearDown();
    setProcessStarter({});
    QDir::setCurrent(originalFolder);
  }

  QString originalFolder;
  std::vector<Start> starts;
};

// Three numbers are in play: the item at index 6 is captioned 8 and stored as 7. The window is
// closed and built anew, so the tick seen afterwards comes from the stored setting, and the loop
// also proves that no other item is ticked.
TEST_F(MenuTest, NeutralSkinIsStoredAsSevenAndTickedAfterARestart) {
  startConnected();
  EXPECT_EQ(caption(controls.SkinItems[6]), "8: Neutral");
  controls.SkinItems[6]->trigger();
  EXPECT_EQ(window->skinNumber(), 7);
  window->close();
  window.reset();
  start();
  runStartupTicks();
  for (std::size_t i = 0; i < controls.SkinItems.size(); ++i) {
    EXPECT_EQ(controls.SkinItems[i]->isChecked(), i == 6) << i;
  }
}

// A skin changes both the style sheet and the palette, so both are compared. Choosing no skin is
// itself a stored number, 8 for index 7, and not 0.
TEST_F(MenuTest, NoSkinRestoresThePlainLook) {
  startConnected();
  controls.SkinItems[2]->trigger();
  EXPECT_FALSE(qApp->styleSheet().isEmpty());
  const QColor deepBlue = QApplication::palette().color(QPalette::Window);
  controls.SkinItems[7]->trigger();
  EXPECT_EQ(caption(controls.SkinItems[7]), "No Skin");
  EXPECT_TRUE(controls.SkinItems[7]->isChecked());
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_NE(QApplication::palette().color(QPalette::Window), deepBlue);
  EXPECT_EQ(window->skinNumber(), 8);
}

// The help file by its full name; the current folder, against which relative names given at the
// start are taken, stays as it was.
TEST_F(MenuTest, ContentsStartsTheViewerOnTheHelpFileInInfoAndLeavesTheCurrentFolder) {
  startConnected();
  controls.Contents->trigger();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_EQ(starts[0].arguments, QStringList{folders.program + "Info/FGX01.chm"});
  // The first check covers the moment of the start, the second the time after it; a folder
  // switched and then restored would pass the second alone.
  EXPECT_EQ(starts[0].folder, originalFolder);
  EXPECT_EQ(QDir::currentPath(), originalFolder);
}

TEST_F(MenuTest, WaveSequenceHelpOpensTopic120) {
  startConnected();
  controls.WaveSequence2->trigger();
  ASSERT_NE(window->Form900, nullptr) << "the menu makes the window";
  EXPECT_TRUE(window->Form900->isVisible());
  // Emitted by hand, so the test covers what the main window does with the signal and not the key
  // or button that raises it. The topic arguments must come before the file name.
  emit window->Form900->helpRequested();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].arguments, (QStringList{"-c", "120", folders.program + "Info/FGX01.chm"}));
}

TEST_F(MenuTest, AboutShowsTheModalBox) {
  startConnected();
  bool shown = false;
  // A fallback that closes whatever box is still open, so a failed check cannot block the run for
  // good. It captures nothing, since it may fire after this test has returned.
  QTimer::singleShot(5000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // Queued before the trigger, because the modal box holds up trigger() until it is closed. This
  // runs inside the box's own event loop, and its click is what lets the test go on.
  QTimer::singleShot(0, [&shown] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    shown = box != nullptr && box->windowTitle() == "FGX01";
    if (box != nullptr) QTest::mouseClick(box->GrSpeedButton1, Qt::LeftButton);
  });
  controls.About2->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(MenuTest, WebLinksUseTheReservedExampleDomain) {
  std::vector<QUrl> opened;
  setAddressOpener([&opened](const QUrl& address) {
    opened.push_back(address);
    return true;
  });
  startConnected();
  controls.UpdateLink->trigger();
  controls.SupportLink->trigger();
  // Emptied before the first ASSERT, which may leave the test early: the opener refers to the
  // local vector.
  setAddressOpener({});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(dialogs.boxes.empty()) << "an opened address needs no box";
  EXPECT_EQ(opened[0].toString(), "https://www.brastel.example/support/");
  EXPECT_TRUE(caption(controls.UpdateLink).startsWith("For updates check: "));
  EXPECT_TRUE(caption(controls.SupportLink).startsWith("For support consult: "));
  for (const QUrl& address : opened) EXPECT_TRUE(address.host().endsWith(".example"));
}

// Without a browser the desktop opens nothing: each web address is then given in a box to copy.
TEST_F(MenuTest, WithoutABrowserEachWebAddressIsGivenInABox) {
  std::vector<QUrl> tried;
  setAddressOpener([&tried](const QUrl& address) {
    tried.push_back(address);
    return false;
  });
  startConnected();
  TAboutBox about(window.get());
  // show() returns at once, unlike the menu's modal box, so the address can be clicked from the
  // loop below.
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  struct Case {
    const char* what;
    std::function<void()> click;
    QString address;
  };
  const Case cases[] = {
      {"Help > For updates", [&] { controls.UpdateLink->trigger(); },
       "https://www.brastel.example/support/"},
      {"Help > For support", [&] { controls.SupportLink->trigger(); },
       "https://forum.brastel.example/"},
      {"the about box's address", [&] { QTest::mouseClick(about.Label6, Qt::LeftButton); },
       "https://www.brastel.example/"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that exactly one box is expected. The tried addresses pile up
    // instead, and only the last one is compared.
    dialogs.boxes.clear();
    c.click();
    ASSERT_FALSE(tried.empty()) << c.what;
    EXPECT_EQ(tried.back().toString(), c.address) << c.what;
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.what;
    EXPECT_EQ(dialogs.boxes[0].kind, "warning") << c.what;
    EXPECT_TRUE(dialogs.boxes[0].text.contains("No web browser")) << c.what;
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith(c.address)) << dialogs.boxes[0].text.toStdString();
  }
  EXPECT_TRUE(about.isVisible()) << "the about box stays open under its box";
  setAddressOpener({});
}

// The program folder ends in a slash and the settings folder does not, which is why the fallback
// test below expects a slash added. No per-user folder may appear as a side effect here.
TEST(LibraryFolder, WritableProgramLibIsUsedAsItIs) {
  QtScratchFolder folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath("lib"));
  const ProgramFolders folders{folder.path() + "/", folder.path() + "/data"};
  EXPECT_EQ(libraryFolderBase(folders), folders.program);
  EXPECT_FALSE(QFileInfo::exists(folders.settings + "/lib"));
}

// Calls seedUserLibrary directly, so folder permissions play no part.
TEST(LibraryFolder, WithoutAWritableProgramLibThePerUserFolderIsSeededOnce) {
  QtScratchFolder folder;
  const QString shipped = folder.path() + "/program/lib";
  ASSERT_TRUE(QDir().mkpath(shipped));
  for (const char* name : {"sawtooth.lib", "pulse.lib"}) {
    // Each file is closed, and so written out, when it leaves the loop body, before the seeding
    // copies it.
    QFile file(shipped + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0\n255\n");
  }
  const QString userLib = folder.path() + "/data/lib";
  seedUserLibrary(shipped, userLib);
  EXPECT_TRUE(QFileInfo::exists(userLib + "/sawtooth.lib"));
  EXPECT_TRUE(QFileInfo::exists(userLib + "/pulse.lib"));

  // The user's own changes stand: a second start copies nothing again.
  QFile::remove(userLib + "/pulse.lib");
  QFile mine(userLib + "/sawtooth.lib");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
  mine.write("mine\n");
  mine.close();
  // Both a removed and an edited file are tried: copying only the files that are missing would
  // keep the edit but bring pulse.lib back.
  seedUserLibrary(shipped, userLib);
  EXPECT_FALSE(QFileInfo::exists(userLib + "/pulse.lib"));
  QFile again(userLib + "/sawtooth.lib");
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), "mine\n");
}

// Neither the program folder nor the data folder exists beforehand, so the call has to create the
// per-user lib with its parent, and has no shipped files to copy.
TEST(LibraryFolder, ProgramWithoutLibFallsBackToThePerUserFolder) {
  QtScratchFolder folder;
  const ProgramFolders folders{folder.path() + "/program/", folder.path() + "/data"};
  EXPECT_EQ(libraryFolderBase(folders), folders.settings + "/");
  EXPECT_TRUE(QFileInfo(folders.settings + "/lib").isDir());
}

}  // namespace

}  // namespace fgx01
