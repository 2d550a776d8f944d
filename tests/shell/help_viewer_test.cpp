/*
 * Checks how help is opened and what the built help file contains. The first group replaces the
 * process starter with one that records each start and reports success for the programs listed as
 * available, so the order of attempts can be followed: xchm first, then xdg-open with a web page,
 * then a warning box. The second group unpacks the compiled help file with an external tool and
 * compares its topics, context table and web pages with what the program expects. The context
 * numbers tie both groups together, since they have to lead to the same topic in either viewer.
 */
#include "shell/help_viewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QtEndian>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"

namespace fgx01 {

namespace {

struct Start {
  QString program;
  QStringList arguments;
  QString folder;  // the current folder at the moment of the start
};

// Resolves symbolic links, so two spellings of one folder compare equal, for example when the
// temporary folder is reached through a link. The result is empty for a folder that does not
// exist.
QString canonical(const QString& path) {
  return QDir(path).canonicalPath();
}

// A program folder with its "Info" folder and the topics' web pages, and a starter that records
// instead of launching.
class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programDir.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    // The slash at the end belongs to the form in which the program folder is handed to startHelp.
    programFolder = programDir.path() + "/";
    ASSERT_TRUE(QDir(programDir.path()).mkpath("Info/html"));
    // The pages can be empty, as their presence is what counts here. The help file itself is not
    // created, so xchm is started without it being there.
    for (const char* page : {"index.html", "front_panel.html", "fine_tune.html",
                             "wave_sequence.html", "output_limits.html"}) {
      QFile file(pagesFolder() + "/" + page);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    originalFolder = QDir::currentPath();
    // The current folder differs from the program folder, so a relative path to the help file, or
    // a change of folder during the start, would be noticed.
    QDir::setCurrent(elsewhere.path());
    setProcessStarter([this](const QString& program, const QStringList& arguments) {
      starts.push_back({program, arguments, QDir::currentPath()});
      // False stands for a program that could not be started and makes startHelp go on to its next
      // choice.
      return available.count(program) != 0;
    });
  }

  void TearDown() override {
    // The recording starter captures this fixture, so it has to be replaced before the fixture is
    // destroyed. An empty function brings back the real starter.
    setProcessStarter({});
    QDir::setCurrent(originalFolder);
  }

  QString infoFolder() const { return canonical(programDir.path() + "/Info"); }
  QString pagesFolder() const { return programDir.path() + "/Info/html"; }
  QString currentFolder() const { return canonical(QDir::currentPath()); }
  // By its full name, since the viewer starts in whatever folder is current.
  void expectTheHelpFile(const QString& argument) const {
    const QFileInfo file(argument);
    EXPECT_TRUE(file.isAbsolute()) << argument.toStdString();
    // The folder is resolved, not the file, because the file does not exist in these tests and
    // would have no canonical path.
    EXPECT_EQ(canonical(file.path()), infoFolder());
    EXPECT_EQ(file.fileName(), "FGX01.chm");
  }

  QtScratchFolder programDir;
  QtScratchFolder elsewhere;
  QString programFolder;
  QString originalFolder;
  // By default both programs can be started; a test narrows the set before it calls startHelp.
  std::set<QString> available{"xchm", "xdg-open"};
  std::vector<Start> starts;
  RecordingDialogs dialogs;
};

TEST_F(HelpViewerTest, ContentsStartsXchmWithTheHelpFileInTheInfoFolder) {
  startHelp(programFolder);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  ASSERT_EQ(starts[0].arguments.size(), 1);
  expectTheHelpFile(starts[0].arguments[0]);
}

TEST_F(HelpViewerTest, AContextIdOpensItsTopic) {
  startHelp(programFolder, 120);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  ASSERT_EQ(starts[0].arguments.size(), 3);
  // The option and its number come before the file name, as two separate arguments.
  EXPECT_EQ(starts[0].arguments.mid(0, 2), (QStringList{"-c", "120"}));
  expectTheHelpFile(starts[0].arguments[2]);
}

TEST_F(HelpViewerTest, TheWaveSequenceTopicIsContext120) {
  EXPECT_EQ(kWaveSequenceHelpContext, 120);
}

// The current folder belongs to the whole process, so changing it for the viewer would affect
// other relative paths. It is checked after startHelp returns and also at the moment of each
// start.
TEST_F(HelpViewerTest, TheCurrentFolderStaysAsItWas) {
  struct Case {
    const char* name;
    std::set<QString> available;
    std::optional<int> context;
  };
  const std::vector<Case> cases{
      {"xchm, contents", {"xchm", "xdg-open"}, std::nullopt},
      {"xchm, topic 120", {"xchm", "xdg-open"}, 120},
      {"xdg-open only", {"xdg-open"}, std::nullopt},
      {"no viewer", {}, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    available = c.available;
    QDir::setCurrent(elsewhere.path());
    startHelp(programFolder, c.context);
    EXPECT_EQ(currentFolder(), canonical(elsewhere.path()));
    // The list is not cleared between the cases, so each round covers its own starts and the
    // earlier ones again.
    for (const Start& started : starts)
      EXPECT_EQ(canonical(started.folder), canonical(elsewhere.path()));
  }
}

TEST_F(HelpViewerTest, WithoutXchmTheBrowserOpensTheTopicsPage) {
  available = {"xdg-open"};
  const struct {
    std::optional<int> context;
    const char* page;
  } cases[] = {
      {std::nullopt, "index.html"},
      {kFrontPanelHelpContext, "front_panel.html"},
      {kFineTuneHelpContext, "fine_tune.html"},
      {kWaveSequenceHelpContext, "wave_sequence.html"},
      {kOutputLimitsHelpContext, "output_limits.html"},
      {999, "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    starts.clear();
    startHelp(programFolder, c.context);
    // Two starts are expected each time: the failed attempt with xchm and the browser after it.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].program, "xchm");
    EXPECT_EQ(starts[1].program, "xdg-open");
    ASSERT_EQ(starts[1].arguments.size(), 1);
    EXPECT_EQ(starts[1].arguments[0], QDir(programFolder).filePath("Info/html/") + c.page);
  }
  // The browser counts as help that was found, so no case may bring up the warning.
  EXPECT_TRUE(dialogs.boxes.empty());
}

struct NoHelpCase {
  const char* situation;
  std::set<QString> available;
  bool pages;  // whether the topics' web pages are there
  // Failed attempts count too. With the pages there, xchm and xdg-open are both tried, which makes
  // 2; without them there is nothing to give the browser, so it stays at 1 even when xdg-open is
  // available.
  int starts;  // the programs tried
};

void PrintTo(const NoHelpCase& c, std::ostream* out) {
  *out << c.situation;
}

class NoHelpViewer : public HelpViewerTest, public ::testing::WithParamInterface<NoHelpCase> {};

TEST_P(NoHelpViewer, ABoxSaysWhichPackageToInstall) {
  const NoHelpCase& c = GetParam();
  available = c.available;
  if (!c.pages) {
    // Only the pages are removed; the "Info" folder around them stays.
    ASSERT_TRUE(QDir(pagesFolder()).removeRecursively());
  }
  startHelp(programFolder, kFrontPanelHelpContext);
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(c.starts));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  const QString text = dialogs.boxes[0].text;
  EXPECT_TRUE(text.contains("package \"xchm\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("sudo apt install xchm")) << text.toStdString();
  // The box also gives the full path of the help file, built from the program folder.
  EXPECT_TRUE(text.contains(QDir(programFolder).filePath("Info/FGX01.chm"))) << text.toStdString();
  EXPECT_EQ(currentFolder(), canonical(elsewhere.path()));
}

INSTANTIATE_TEST_SUITE_P(Situations, NoHelpViewer,
                         ::testing::Values(NoHelpCase{"no viewer and no opener", {}, true, 2},
                                           NoHelpCase{
                                               "an opener but no pages", {"xdg-open"}, false, 1},
                                           NoHelpCase{"neither pages nor viewer", {}, false, 1}));

// The folder is not checked before the start: the viewer gets its path all the same, and its
// successful start means no box.
TEST_F(HelpViewerTest, AMissingInfoFolderStillStartsTheViewerAndReturns) {
  ASSERT_TRUE(QDir(programDir.path() + "/Info").removeRecursively());
  startHelp(programFolder);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(currentFolder(), canonical(elsewhere.path()));
}

TEST_F(HelpViewerTest, WithTheRealStarterAndNoViewerOnThePathABoxSaysWhatToInstall) {
  // Drops the recording starter set up by the fixture, so that processes are really launched in
  // this test.
  setProcessStarter({});
  QtScratchFolder emptyPath;
  const QByteArray path = qgetenv("PATH");
  // An empty folder as the whole search path hides any viewer or browser installed on the machine,
  // which makes the result the same everywhere.
  qputenv("PATH", emptyPath.path().toLocal8Bit());
  startHelp(programFolder, 120);
  // The path is restored before the first check, because a fatal failure would leave the test and
  // keep the empty path for those that follow.
  qputenv("PATH", path);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.contains("sudo apt install xchm"));
  EXPECT_EQ(currentFolder(), canonical(elsewhere.path()));
}

// The help file as the build compiled it into the "Info" folder below the program folder.
class HelpFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a missing help file is reported
  // once by its name.
  void SetUp() override { ASSERT_TRUE(QFile::exists(FGX01_HELP_FILE)) << FGX01_HELP_FILE; }

  QByteArray extract(const QString& name) {
    // Slashes and number signs are taken out to get a plain file name, for example "/#IVB" becomes
    // "IVB". The copy is needed because remove changes the string it is called on.
    const QString target = scratch.filePath(QString(name).remove('/').remove('#'));
    QProcess chmls;
    chmls.start(FGX01_CHMLS, {"extract", FGX01_HELP_FILE, name, target});
    // Fatal checks need a function without a return value, so this one records the failure and
    // goes on; the caller then works with whatever could be read.
    EXPECT_TRUE(chmls.waitForFinished(10000));
    QFile file(target);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  }

  QtScratchFolder scratch;
};

TEST_F(HelpFileTest, HoldsATopicForEverySubject) {
  QProcess chmls;
  chmls.start(FGX01_CHMLS, {"--no-page", "--name-only", "list", FGX01_HELP_FILE});
  ASSERT_TRUE(chmls.waitForFinished(10000));
  const QString listing = QString::fromUtf8(chmls.readAllStandardOutput());
  for (const char* topic : {"/index.html", "/front_panel.html", "/ranges.html", "/sweeps.html",
                            "/fine_tune.html", "/wave_sequence.html", "/library_waveforms.html",
                            "/remote_control.html", "/demonstration.html", "/device_access.html",
                            "/menus.html", "/output_limits.html", "/toc.hhc"}) {
    EXPECT_TRUE(listing.contains(topic)) << topic;
  }
}

// The table starts with 4 bytes that are skipped, followed by entries of 8 bytes: a context number
// and an offset into the strings, both little endian.
TEST_F(HelpFileTest, EachWindowsContextOpensItsTopic) {
  const QByteArray table = extract("/#IVB");
  const QByteArray strings = extract("/#STRINGS");
  ASSERT_GE(table.size(), 4);
  std::map<quint32, QByteArray> topics;
  // A table of 36 bytes gives entries at 4, 12, 20 and 28. An incomplete entry at the end is left
  // out by the condition.
  for (qsizetype at = 4; at + 8 <= table.size(); at += 8) {
    const auto context = qFromLittleEndian<quint32>(table.constData() + at);
    const auto offset = qFromLittleEndian<quint32>(table.constData() + at + 4);
    // The offset comes from the file and must be checked before it is used as a position in the
    // strings.
    ASSERT_LT(offset, static_cast<quint32>(strings.size()));
    // This constructor copies up to the next zero byte, which cuts one name out of the block of
    // strings.
    topics[context] = QByteArray(strings.constData() + offset);
  }
  const struct {
    int context;
    const char* topic;
  } windows[] = {{kFrontPanelHelpContext, "front_panel.html"},
                 {kFineTuneHelpContext, "fine_tune.html"},
                 {120, "wave_sequence.html"},
                 {130, "output_limits.html"}};
  for (const auto& window : windows) {
    SCOPED_TRACE(window.topic);
    // A map answers 1 or 0 here. Asking first matters, since the index operator below would add an
    // empty entry for a missing context.
    ASSERT_EQ(topics.count(static_cast<quint32>(window.context)), 1u);
    EXPECT_EQ(topics[static_cast<quint32>(window.context)], window.topic)
        << "viewers put the topic below the file's root";
    EXPECT_EQ(helpTopicPage(window.context), window.topic) << "the browser opens the same topic";
  }
}

// What the topics say holds for the program installed from its package.
TEST_F(HelpFileTest, TopicsDescribeTheInstalledProgram) {
  const struct {
    const char* topic;
    // Each of these must occur in the topic, and none of the texts in the next field may. They are
    // compared with the page source, so tags and entities such as &gt; are part of them.
    std::vector<const char*> says;
    std::vector<const char*> never;
  } cases[] = {
      {"/device_access.html",
       {"<title>Access to the generator</title>", "/usr/lib/udev/rules.d/70-fgx01.rules", "plugdev",
        "plugged in again gets"},
       // A file of the packaged rule's name in /etc would replace it, plugdev line and all.
       {"/etc/udev/rules.d/70-fgx01.rules", "does not notice"}},
      {"/library_waveforms.html", {"~/.local/share/Brastel/FGX01/lib"}, {}},
      {"/menus.html", {"sudo apt install xchm", "the reason"}, {"desktop's viewer"}},
      {"/output_limits.html",
       {"<title>Output limits</title>", "Options &gt; <b>Output Limits...</b>", "[OutputLimits]",
        "Enabled=1", "High=3.30", "Low=-1.00", "Strict=0", "LIMIT", "Output limited"},
       {}},
      {"/index.html", {"href=\"output_limits.html\""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    // Runs of spaces and line breaks become single spaces, so a phrase is found even where the
    // page source wraps it.
    const QString topic = QString::fromUtf8(extract(c.topic)).simplified();
    for (const char* words : c.says) EXPECT_TRUE(topic.contains(words)) << words;
    for (const char* words : c.never) EXPECT_FALSE(topic.contains(words)) << words;
  }
}

TEST_F(HelpFileTest, EveryTopicIsAlsoAWebPageBesideIt) {
  // The pages are looked up from the help file's own folder, the same layout the viewer tests
  // build by hand.
  const QDir pages(QFileInfo(FGX01_HELP_FILE).dir().filePath(kHelpPagesFolder));
  for (const char* page : {"index.html", "front_panel.html", "fine_tune.html", "wave_sequence.html",
                           "device_access.html", "library_waveforms.html", "menus.html",
                           "output_limits.html", "style.css"}) {
    SCOPED_TRACE(page);
    const QByteArray compiled = extract(QStringLiteral("/") + page);
    QFile file(pages.filePath(page));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so a page edited after the help file was built makes this
    // fail.
    EXPECT_EQ(file.readAll(), compiled) << "the page and the help file's topic are the same";
  }
}

TEST_F(HelpFileTest, TheWaveSequenceTopicDescribesTheStepTable) {
  // The text is searched as it stands, without joining lines, so "Next Step" has to be on one line
  // of the page source.
  const QString topic = QString::fromUtf8(extract("/wave_sequence.html"));
  for (const char* words : {"TAB", "Function", "Freq.", "Offset", "Voltage", "Time", "Repeat",
                            "Next Step", "Run", "Exit", "Ctrl+Tab"}) {
    EXPECT_TRUE(topic.contains(words)) << words;
  }
}

}  // namespace

}  // namespace fgx01
