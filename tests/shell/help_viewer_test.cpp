#include "shell/help_viewer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "support/recording_dialogs.h"

namespace fgx01 {

namespace {

struct Start {
  QString program;
  QStringList arguments;
  QString folder;  // the current folder at the moment of the start
};

QString canonical(const QString& path) {
  return QDir(path).canonicalPath();
}

// A program folder with its "Info" folder, and a starter that records instead of launching.
class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programDir.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    programFolder = programDir.path() + "/";
    ASSERT_TRUE(QDir(programDir.path()).mkdir("Info"));
    originalFolder = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    setProcessStarter([this](const QString& program, const QStringList& arguments) {
      starts.push_back({program, arguments, QDir::currentPath()});
      return available.count(program) != 0;
    });
  }

  void TearDown() override {
    setProcessStarter({});
    QDir::setCurrent(originalFolder);
  }

  QString infoFolder() const { return canonical(programDir.path() + "/Info"); }
  QString currentFolder() const { return canonical(QDir::currentPath()); }

  QTemporaryDir programDir;
  QTemporaryDir elsewhere;
  QString programFolder;
  QString originalFolder;
  std::set<QString> available{"xchm", "xdg-open"};
  std::vector<Start> starts;
  RecordingDialogs dialogs;
};

TEST_F(HelpViewerTest, ContentsStartsXchmWithTheHelpFileInTheInfoFolder) {
  startHelp(programFolder);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_EQ(starts[0].arguments, QStringList{"FGX01.chm"});
  EXPECT_EQ(canonical(starts[0].folder), infoFolder());
}

TEST_F(HelpViewerTest, AContextIdOpensItsTopic) {
  startHelp(programFolder, 120);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_EQ(starts[0].arguments, (QStringList{"-c", "120", "FGX01.chm"}));
  EXPECT_EQ(canonical(starts[0].folder), infoFolder());
}

TEST_F(HelpViewerTest, TheWaveSequenceTopicIsContext120) {
  EXPECT_EQ(kWaveSequenceHelpContext, 120);
}

TEST_F(HelpViewerTest, TheProgramFolderIsCurrentAfterwardsWhateverWasBefore) {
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
    EXPECT_EQ(currentFolder(), canonical(programDir.path()));
  }
}

TEST_F(HelpViewerTest, WithoutXchmTheDesktopOpensTheFileWithoutTopic) {
  available = {"xdg-open"};
  startHelp(programFolder, 120);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_EQ(starts[1].program, "xdg-open");
  EXPECT_EQ(starts[1].arguments, QStringList{"FGX01.chm"});
  EXPECT_EQ(canonical(starts[1].folder), infoFolder());
}

TEST_F(HelpViewerTest, AMissingViewerIsNotReported) {
  available = {};
  startHelp(programFolder);
  EXPECT_EQ(starts.size(), 2u) << "both viewers were tried";
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(currentFolder(), canonical(programDir.path()));
}

TEST_F(HelpViewerTest, AMissingInfoFolderStillStartsTheViewerAndReturns) {
  ASSERT_TRUE(QDir(programDir.path()).rmdir("Info"));
  startHelp(programFolder);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "xchm");
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(currentFolder(), canonical(programDir.path()));
}

TEST_F(HelpViewerTest, WithTheRealStarterAndNoViewerOnThePathNothingIsReported) {
  setProcessStarter({});
  QTemporaryDir emptyPath;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", emptyPath.path().toLocal8Bit());
  startHelp(programFolder, 120);
  qputenv("PATH", path);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(currentFolder(), canonical(programDir.path()));
}

// The help file as the build compiled it into the "Info" folder below the program folder.
class HelpFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QFile::exists(FGX01_HELP_FILE)) << FGX01_HELP_FILE; }

  QByteArray extract(const QString& name) {
    const QString target = scratch.filePath(QString(name).remove('/').remove('#'));
    QProcess chmls;
    chmls.start(FGX01_CHMLS, {"extract", FGX01_HELP_FILE, name, target});
    EXPECT_TRUE(chmls.waitForFinished(10000));
    QFile file(target);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  }

  QTemporaryDir scratch;
};

TEST_F(HelpFileTest, HoldsATopicForEverySubject) {
  QProcess chmls;
  chmls.start(FGX01_CHMLS, {"--no-page", "--name-only", "list", FGX01_HELP_FILE});
  ASSERT_TRUE(chmls.waitForFinished(10000));
  const QString listing = QString::fromUtf8(chmls.readAllStandardOutput());
  for (const char* topic :
       {"/index.html", "/front_panel.html", "/ranges.html", "/sweeps.html", "/fine_tune.html",
        "/wave_sequence.html", "/library_waveforms.html", "/remote_control.html",
        "/demonstration.html", "/device_access.html", "/menus.html", "/toc.hhc"}) {
    EXPECT_TRUE(listing.contains(topic)) << topic;
  }
}

TEST_F(HelpFileTest, EachWindowsContextOpensItsTopic) {
  const QByteArray table = extract("/#IVB");
  const QByteArray strings = extract("/#STRINGS");
  ASSERT_GE(table.size(), 4);
  std::map<quint32, QByteArray> topics;
  for (qsizetype at = 4; at + 8 <= table.size(); at += 8) {
    const auto context = qFromLittleEndian<quint32>(table.constData() + at);
    const auto offset = qFromLittleEndian<quint32>(table.constData() + at + 4);
    ASSERT_LT(offset, static_cast<quint32>(strings.size()));
    topics[context] = QByteArray(strings.constData() + offset);
  }
  const struct {
    int context;
    const char* topic;
  } windows[] = {{kFrontPanelHelpContext, "front_panel.html"},
                 {kFineTuneHelpContext, "fine_tune.html"},
                 {120, "wave_sequence.html"}};
  for (const auto& window : windows) {
    SCOPED_TRACE(window.topic);
    ASSERT_EQ(topics.count(static_cast<quint32>(window.context)), 1u);
    EXPECT_EQ(topics[static_cast<quint32>(window.context)], window.topic)
        << "viewers put the topic below the file's root";
  }
}

TEST_F(HelpFileTest, TheWaveSequenceTopicDescribesTheStepTable) {
  const QString topic = QString::fromUtf8(extract("/wave_sequence.html"));
  for (const char* words : {"TAB", "Function", "Freq.", "Offset", "Voltage", "Time", "Repeat",
                            "Next Step", "Run", "Exit", "Ctrl+Tab"}) {
    EXPECT_TRUE(topic.contains(words)) << words;
  }
}

}  // namespace

}  // namespace fgx01
