#include "windows/library_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

#include "support/deadline.h"
#include "support/file_size_limit.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "waveforms/library_file.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

namespace {

constexpr std::int16_t kSentinel = 12345;

// Also notes which folder was current while a warning was shown.
class FolderRecordingDialogs : public RecordingDialogs {
 public:
  void warning(QWidget* parent, const QString& title, const QString& text) override {
    currentAtWarning = QDir::currentPath();
    RecordingDialogs::warning(parent, title, text);
  }
  QString currentAtWarning;
};

// A program folder with its "lib" folder, and another folder that is current before each call.
class LibraryLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("lib")));
    lib = program.path() + QStringLiteral("/lib");
    original = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    before = QDir::currentPath();
    tables.SourceTable().fill(kSentinel);
  }
  void TearDown() override { QDir::setCurrent(original); }

  static void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  bool load(const QString& name) {
    return file3_count(tables, program.path(), name, nullptr, userDialogs());
  }
  bool tableUntouched() const {
    const SourceSamples& table = tables.SourceTable();
    return std::all_of(table.begin(), table.end(), [](std::int16_t v) { return v == kSentinel; });
  }
  QString intermediatePath() const { return lib + "/" + kLibraryIntermediateFile; }

  QtScratchFolder program;
  QtScratchFolder elsewhere;
  QString lib;
  QString original;
  QString before;
  WaveformTables tables;
  FolderRecordingDialogs dialogs;
};

TEST_F(LibraryLoaderTest, NameWithoutFolderIsLookedUpInLib) {
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  write(elsewhere.path() + "/ramp.lib", "255\r\n0\r\n");
  EXPECT_TRUE(load(QStringLiteral("ramp.lib")));
  EXPECT_EQ(tables.SourceTable()[0], -32766);
  EXPECT_EQ(tables.SourceTable()[16000], 0);
  EXPECT_EQ(tables.SourceTable()[32000], kSentinel);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(QDir::currentPath(), before);
}

// The current folder is the whole program's: a load finds lib by its full name and leaves the
// current folder alone, even while its box is open.
TEST_F(LibraryLoaderTest, CurrentFolderIsLeftAloneEvenDuringTheBox) {
  write(lib + "/bad.lib", "0\r\n5-\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("bad.lib")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.currentAtWarning, before);
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, IntermediateFileIsMadeInLibAndRemovedAfterTheLoad) {
  // An intermediate file of an earlier load in lib goes; one in the folder that was current
  // before stays.
  write(intermediatePath(), "0\n0\n");
  write(elsewhere.path() + "/" + kLibraryIntermediateFile, "kept\n");
  write(lib + "/steps.lib", "0(2)\r\n(0)\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("steps.lib")));
  EXPECT_EQ(tables.SourceTable()[10000], -32766);
  EXPECT_EQ(tables.SourceTable()[22000], 32766);
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
  QFile kept(elsewhere.path() + "/" + kLibraryIntermediateFile);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("kept\n"));
}

TEST_F(LibraryLoaderTest, AbsolutePathIsUsedAsGiven) {
  write(elsewhere.path() + "/absolute.lib", "255\r\n0\r\n");
  EXPECT_TRUE(load(elsewhere.path() + "/absolute.lib"));
  EXPECT_EQ(tables.SourceTable()[0], 32766);
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, RelativePathWithAFolderStartsInLib) {
  ASSERT_TRUE(QDir(lib).mkdir(QStringLiteral("more")));
  write(lib + "/more/flat.lib", "128\r\n128\r\n");
  EXPECT_TRUE(load(QStringLiteral("more/flat.lib")));
  EXPECT_EQ(tables.SourceTable()[20000], 128);
}

TEST_F(LibraryLoaderTest, ProgramFolderWithTrailingSlash) {
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  EXPECT_TRUE(file3_count(tables, program.path() + "/", QStringLiteral("ramp.lib"), nullptr,
                          userDialogs()));
  EXPECT_EQ(tables.SourceTable()[0], -32766);
}

TEST_F(LibraryLoaderTest, WrittenTableClearsSineTableValid) {
  tables.sine_count();
  ASSERT_TRUE(tables.SineTableValid);
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("ramp.lib")));
  EXPECT_FALSE(tables.SineTableValid);
}

TEST_F(LibraryLoaderTest, MissingFileChangesNothingButRemovesTheIntermediateFile) {
  write(intermediatePath(), "0\n255\n");
  tables.SineTableValid = true;
  EXPECT_FALSE(load(QStringLiteral("missing.lib")));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, EmptyNameDoesNotOpen) {
  EXPECT_FALSE(load(QString()));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(tableUntouched());
}

TEST_F(LibraryLoaderTest, FewerThanTwoSlotsLeaveTableAndSineTableValid) {
  tables.SineTableValid = true;
  write(lib + "/one.lib", "Only a title\r\n128\r\n");
  EXPECT_TRUE(load(QStringLiteral("one.lib")));
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LibraryLoaderTest, MalformedNumbersWarnOnceAndTheLoadCompletes) {
  write(lib + "/bad.lib", "0\r\n5-\r\n1e3-\r\n-5-\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("bad.lib")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_EQ(dialogs.boxes[0].title, "Warning");
  EXPECT_EQ(dialogs.boxes[0].text, "Error found in data file");
  // The malformed points repeat 0; the last segment rises from entry 24000 to 255.
  EXPECT_EQ(tables.SourceTable()[23999], -32766);
  EXPECT_EQ(tables.SourceTable()[28000], 0);  // -32766 + 4000 * 65532 / 8000
  EXPECT_FALSE(tables.SineTableValid);
}

TEST_F(LibraryLoaderTest, MalformedCountWarns) {
  write(lib + "/count.lib", "0\r\n255(x)\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("count.lib")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Error found in data file");
  EXPECT_EQ(tables.SourceTable()[16000], 0);
}

TEST_F(LibraryLoaderTest, HugeExpansionWarnsAtOnceAndLeavesTheTable) {
  tables.SineTableValid = true;
  // One line of 1 MiB repeated 32001 times would write 32 GiB.
  write(lib + "/huge.lib", "0\r\n1" + QByteArray(1024 * 1024, ' ') + "(32001)\r\n");
  {
    const Deadline deadline("loading a line of 1 MiB repeated 32001 times",
                            std::chrono::seconds(5));
    EXPECT_TRUE(load(QStringLiteral("huge.lib")));
  }
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_EQ(dialogs.boxes[0].text, "Error found in data file");
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
}

TEST_F(LibraryLoaderTest, TooManySlotsWarnAndLeaveTheTable) {
  tables.SineTableValid = true;
  write(lib + "/huge.lib", "0\r\n255(40000)\r\n");
  EXPECT_TRUE(load(QStringLiteral("huge.lib")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_EQ(dialogs.boxes[0].text, "Error found in data file");
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
}

// ---- The lib folder or a file that cannot be used ----

void expectErrorNaming(const RecordingDialogs& dialogs, const QString& name) {
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  EXPECT_EQ(dialogs.boxes[0].title, "FGX01");
  EXPECT_TRUE(dialogs.boxes[0].text.contains("\"" + name + "\""))
      << dialogs.boxes[0].text.toStdString();
}

TEST_F(LibraryLoaderTest, MissingLibFolderFailsWithABoxNamingIt) {
  ASSERT_TRUE(QDir(lib).removeRecursively());
  write(elsewhere.path() + "/ramp.lib", "0\r\n255\r\n");
  tables.SineTableValid = true;
  EXPECT_FALSE(load(QStringLiteral("ramp.lib")));
  expectErrorNaming(dialogs, lib);
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, LibThatIsAPlainFileFailsWithABoxNamingIt) {
  ASSERT_TRUE(QDir(lib).removeRecursively());
  write(lib, "not a folder");
  EXPECT_FALSE(load(elsewhere.path() + "/ramp.lib"));
  expectErrorNaming(dialogs, lib);
  EXPECT_TRUE(tableUntouched());
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, IntermediateFileThatCannotBeCreatedFailsWithABoxNamingLib) {
  ASSERT_TRUE(QDir(lib).mkdir(kLibraryIntermediateFile));
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  EXPECT_FALSE(load(QStringLiteral("ramp.lib")));
  expectErrorNaming(dialogs, lib);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(kLibraryIntermediateFile));
  EXPECT_TRUE(tableUntouched());
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, IntermediateFileThatCannotBeWrittenFailsWithABox) {
  write(lib + "/ramp.lib", "0\r\n255\r\n" + QByteArray("128\r\n").repeated(2000));
  tables.SineTableValid = true;
  bool loaded = true;
  {
    const FileSizeLimit limit(4096);
    loaded = load(QStringLiteral("ramp.lib"));
  }
  EXPECT_FALSE(loaded);
  expectErrorNaming(dialogs, lib);
  EXPECT_TRUE(dialogs.boxes[0].text.contains(kLibraryIntermediateFile));
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(LibraryLoaderTest, LinkedIntermediateFileLeavesItsTargetAlone) {
  const QString victim = elsewhere.path() + "/.bashrc";
  write(victim, "# start-up file\n");
  ASSERT_TRUE(QFile::link(victim, intermediatePath()));
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  EXPECT_TRUE(load(QStringLiteral("ramp.lib")));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(tables.SourceTable()[0], -32766);
  QFile kept(victim);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("# start-up file\n"));
  EXPECT_FALSE(QFileInfo(intermediatePath()).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
}

TEST_F(LibraryLoaderTest, IntermediateFileOfAnotherUserFailsWithABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const QString victim = elsewhere.path() + "/.bashrc";
  write(victim, "# start-up file\n");
  ASSERT_TRUE(QFile::link(victim, intermediatePath()));
  ASSERT_EQ(::lchown(QFile::encodeName(intermediatePath()).constData(), 65534, 65534), 0);
  write(lib + "/ramp.lib", "0\r\n255\r\n");
  EXPECT_FALSE(load(QStringLiteral("ramp.lib")));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  EXPECT_EQ(dialogs.boxes[0].text,
            "The library waveform cannot be loaded: the file \"~~000.tmp\" cannot be created in "
            "the folder \"" +
                lib + "\" (Owned by another user).");
  EXPECT_TRUE(tableUntouched());
  QFile kept(victim);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("# start-up file\n"));
  EXPECT_TRUE(QFileInfo(intermediatePath()).isSymLink());
}

TEST_F(LibraryLoaderTest, LibraryFileThatCannotBeReadFailsWithABoxNamingIt) {
  ASSERT_TRUE(QDir(lib).mkdir(QStringLiteral("folder.lib")));
  EXPECT_FALSE(load(QStringLiteral("folder.lib")));
  expectErrorNaming(dialogs, lib + "/folder.lib");
  EXPECT_TRUE(tableUntouched());
  EXPECT_EQ(QDir::currentPath(), before);
}

// ---- Library files that are no regular files ----

struct RefusedCase {
  const char* situation;
  // Puts the file at the given path.
  void (*make)(const QString& path);
  const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.situation;
}

void linkTo(const char* target, const QString& path) {
  if (!QFileInfo::exists(QString::fromLatin1(target))) GTEST_SKIP() << "no " << target;
  ASSERT_TRUE(QFile::link(QString::fromLatin1(target), path));
}

class RefusedLibraryFile : public LibraryLoaderTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLibraryFile, FailsAtOnceWithABoxNamingTheFileAndTheReason) {
  GetParam().make(lib + "/special.lib");
  if (IsSkipped() || HasFatalFailure()) return;
  tables.SineTableValid = true;
  bool loaded = true;
  {
    const Deadline deadline(std::string("loading a ") + GetParam().situation);
    loaded = load(QStringLiteral("special.lib"));
  }
  EXPECT_FALSE(loaded);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  EXPECT_EQ(dialogs.boxes[0].title, "FGX01");
  EXPECT_EQ(dialogs.boxes[0].text, "The library waveform cannot be loaded: the file \"" + lib +
                                       "/special.lib\" cannot be read (" +
                                       QString::fromLatin1(GetParam().reason) + ").");
  EXPECT_TRUE(tableUntouched());
  EXPECT_TRUE(tables.SineTableValid);
  EXPECT_FALSE(QFileInfo::exists(intermediatePath()));
  EXPECT_EQ(QDir::currentPath(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLibraryFile,
    ::testing::Values(RefusedCase{"FIFO",
                                  [](const QString& path) {
                                    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600),
                                              0);
                                  },
                                  "Not a regular file"},
                      RefusedCase{"link to /dev/zero",
                                  [](const QString& path) { linkTo("/dev/zero", path); },
                                  "Not a regular file"},
                      RefusedCase{"link to /dev/urandom",
                                  [](const QString& path) { linkTo("/dev/urandom", path); },
                                  "Not a regular file"},
                      RefusedCase{"file larger than 16 MiB",
                                  [](const QString& path) {
                                    QFile file(path);
                                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                    file.write("0\r\n255\r\n");
                                    ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
                                  },
                                  "File larger than 16 MiB"}));

// ---- The example files shipped in lib ----

struct ExampleEntry {
  std::size_t index;
  std::int16_t value;
};

struct ExampleCase {
  const char* file;
  std::vector<ExampleEntry> entries;
};

void PrintTo(const ExampleCase& c, std::ostream* out) {
  *out << c.file;
}

class LibraryExample : public LibraryLoaderTest,
                       public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(LibraryExample, LoadsWithoutWarning) {
  const QString name = QString::fromLatin1(GetParam().file);
  ASSERT_TRUE(QFile::copy(QStringLiteral(FGX01_EXAMPLE_LIBRARY "/") + name, lib + "/" + name));
  EXPECT_TRUE(load(name));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(tables.SineTableValid);
  for (const ExampleEntry& entry : GetParam().entries) {
    EXPECT_EQ(tables.SourceTable()[entry.index], entry.value) << "entry " << entry.index;
  }
  EXPECT_EQ(tables.SourceTable()[32000], kSentinel);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LibraryExample,
    ::testing::Values(
        // -1.0 to 1.0 over one slot distance of 32000 entries: 65532 / 32000 per entry.
        ExampleCase{"sawtooth.lib",
                    {{0, -32766}, {8000, -16383}, {16000, 0}, {24000, 16383}, {31999, 32764}}},
        // 255(2), (0), 0(3): five slots 8000 entries apart; high until the jump at entry 8000.
        ExampleCase{"pulse.lib",
                    {{0, 32766}, {7999, 32766}, {8000, -32766}, {20000, -32766}, {31999, -32766}}},
        // Nine points 4000 entries apart: 0, 1, -0.8, 0.64, -0.512, ... 0.262144, 0. In table
        // units 0, 32766, -26213 (26212.8), 20970 (20970.24), -16776 (16776.192).
        ExampleCase{"damped-ramp.lib",
                    {{0, 0},
                     {2000, 16383},
                     {4000, 32766},
                     {8000, -26213},
                     {12000, 20970},
                     {16000, -16776},
                     {28000, 8589},   // 8589.41
                     {31999, 2}}}));  // 8589 - 3999 * 8589 / 4000 = 2.147

}  // namespace

}  // namespace fgx01
