/*
 * Checks how whole numbers are read from and written to an INI-style settings file, first with
 * parseSettingsInteger on bare text, then with SettingsFile on real files. A fixture test works in
 * a temporary folder of its own: it prepares FGX01.ini or leaves it absent, calls readInteger or
 * writeInteger, then compares the returned value, the text on disk and the names in the folder.
 * The listing shows whether a write left something extra behind. Failing writes are brought about
 * by the file system itself: missing folders, permission bits, a folder in the file's place or a
 * size limit.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_integer.h"

namespace fs = std::filesystem;

namespace {

// Stream-buffer iterators skip no white space, so the bytes come back as stored. A file that
// cannot be opened gives an empty string.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes on return, so the code under test sees the
// whole text.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A final line break adds no empty line at the end: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Lets a test compare sections and keys without fixing where blank lines stand. A line that holds
// just a space is not empty and stays.
std::vector<std::string> nonBlankLinesOf(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  std::erase(lines, std::string());
  return lines;
}

// Looks at one level only, and throws if the folder does not exist.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory_iterator is unspecified; sorting makes the result comparable with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The effective user is the one whose rights count when a file is opened. Tests that rely on
// permission bits skip themselves for root.
bool runningAsRoot() {
  return ::geteuid() == 0;
}

// Provides an empty folder and the path of a settings file in it. The file itself is not created,
// so a test that writes nothing starts from a first run.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which needs a writable buffer; afterwards
    // the string holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "fgx01-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    filePath_ = folder_ / "FGX01.ini";
  }

  void TearDown() override {
    // A test may have taken away write permission; give it back so that the folder can go.
    std::error_code ignored;
    // Only folders need their permissions back, since removing a file takes write permission on
    // its folder and not on the file. An entry is opened up before the iterator steps into it.
    for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    }
    // The iterator does not list the starting folder itself, so it is handled apart, before the
    // removal.
    fs::permissions(folder_, fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  // Makes a new object for the same path on each call, so a test can write through one and read
  // through another.
  SettingsFile settings() const { return SettingsFile(filePath_.string()); }

  fs::path folder_;
  fs::path filePath_;
};

// Both "0x" and "$" mark hexadecimal, and a sign stands before the prefix. A leading zero does not
// mean octal: "08" is 8. The value sets the limit, not the number of digits, so a long run of
// zeros before 42 is accepted. "-0x80000000" is exactly INT_MIN, although the same digits without
// the sign do not fit.
TEST(ParseSettingsInteger, AcceptsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"6", 6},
      {"-2", -2},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {"08", 8},
      {"0x20", 32},
      {"0X20", 32},
      {"$20", 32},
      {"0xff", 255},
      {"$FF", 255},
      {"0x0", 0},
      {"-0x20", -32},
      {"-$20", -32},
      {"+$20", 32},
      {" 12", 12},
      {"12 ", 12},
      {"\t-3\t", -3},
      {"  $1f  ", 31},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"0x7FFFFFFF", INT_MAX},
      {"-0x80000000", INT_MIN},
      {"000000000000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    const std::optional<int> value = parseSettingsInteger(c.text);
    // Stops here on an empty result, because the next line dereferences it.
    ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*value, c.expected) << '"' << c.text << '"';
  }
}

// Blanks may surround a number but not split it, and one sign at most may stand before the prefix.
// Spaces and tabs are trimmed while a line break is not, hence "5\n" fails where "\t-3\t" passes.
// Numbers out of range are refused and not wrapped: "$FFFFFFFF" does not become -1.
TEST(ParseSettingsInteger, RejectsEverythingElse) {
  const char* const cases[] = {
      "",
      "  ",
      "abc",
      "12abc",
      "1 2",
      "- 5",
      "--5",
      "+-5",
      "-",
      "0x",
      "$",
      "0x-20",
      "$-20",
      "0x 20",
      "$ 20",
      "1e3",
      "1.5",
      "0xG",
      "$20h",
      "x20",
      "20h",
      "0b101",
      "0o17",
      "2147483648",
      "-2147483649",
      "0x80000000",
      "$FFFFFFFF",
      "-0x80000001",
      "99999999999999999999999",
      "5\n",
      "\xd9\xa3",
  };
  for (const char* text : cases) {
    EXPECT_EQ(parseSettingsInteger(text), std::nullopt) << '"' << text << '"';
  }
}

TEST_F(SettingsFileTest, PathIsTheOneGiven) {
  EXPECT_EQ(settings().path(), filePath_.string());
}

// The two objects are only constructed. An empty folder afterwards shows that neither the file nor
// the missing parent folders were made.
TEST_F(SettingsFileTest, BindingDoesNotTouchTheDisk) {
  const SettingsFile missingFolder((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  const SettingsFile file = settings();
  EXPECT_TRUE(namesIn(folder_).empty());
}

// The defaults differ and one is negative, so the result must be the caller's own argument. The
// final check shows that reading does not create the file.
TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  const SettingsFile file = settings();
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
  EXPECT_EQ(file.readInteger("Calibration", "Offset", -7), -7);
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(SettingsFileTest, MissingFolderGivesDefaults) {
  const SettingsFile file((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Left", 21), 21);
}

// The last two reads prove that the file was parsed at all: their defaults 1 and 5 differ from the
// stored 3 and 4.
TEST_F(SettingsFileTest, MissingSectionOrKeyGivesDefault) {
  writeText(filePath_, "[Menu]\nSkin=3\n[Calibration]\nOffset=4\n");
  const SettingsFile file = settings();
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
  EXPECT_EQ(file.readInteger("Menu", "Top", 6), 6);
  EXPECT_EQ(file.readInteger("Calibration", "Gain_1", 5), 5);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 3);
  EXPECT_EQ(file.readInteger("Calibration", "Offset", 5), 4);
}

TEST_F(SettingsFileTest, ReadsStoredValueTexts) {
  struct Case {
    const char* line;
    int expected;
  };
  // No case stores 77, so this result can only mean that the stored text was refused. "4294967296"
  // is 2 to the power 32 and would turn into 0 if it were cut to 32 bits.
  constexpr int kDefault = 77;
  const Case cases[] = {
      {"Top=6", 6},
      {"Top=-2", -2},
      {"Top=0x20", 32},
      {"Top=0X20", 32},
      {"Top=$20", 32},
      {"Top=-$20", -32},
      {"Top = 12 ", 12},
      {"Top=\t9", 9},
      {"Top=abc", kDefault},
      {"Top=", kDefault},
      {"Top=12abc", kDefault},
      {"Top=6 px", kDefault},
      {"Top=0x", kDefault},
      {"Top=1.5", kDefault},
      {"Top=4294967296", kDefault},
      {"Top=2147483648", kDefault},
      {"Top=-2147483648", INT_MIN},
  };
  for (const auto& c : cases) {
    writeText(filePath_, std::string("[ScopeMainForm]\n") + c.line + "\n");
    EXPECT_EQ(settings().readInteger("ScopeMainForm", "Top", kDefault), c.expected) << c.line;
  }
}

TEST_F(SettingsFileTest, NamesAreComparedWithoutCase) {
  writeText(filePath_, "[scopemainform]\nTOP=9\n");
  EXPECT_EQ(settings().readInteger("ScopeMainForm", "Top", 6), 9);
}

// The second text is written past the object, so a value remembered from its own write would show
// as 2 where 7 is expected. Once the file is gone, the default counts again.
TEST_F(SettingsFileTest, ReadsTheFileAfreshEachTime) {
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 2));
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 2);
  writeText(filePath_, "[Menu]\nSkin=7\n");
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 7);
  fs::remove(filePath_);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
}

// The count starts after "Offset=". In the first case 2047 zeros fill the limit, the 5 is lost and
// 0 remains; with 2046 zeros the 5 is the last character kept. In the third case the "x" is
// character 2048 and disappears, leaving 7 and blanks that are trimmed. In the fourth it is
// character 2047, stays, and makes the value invalid.
TEST_F(SettingsFileTest, LongValuesAreCutAt2047Characters) {
  struct Case {
    const char* name;
    std::string value;
    int expected;
  };
  constexpr int kDefault = 77;
  const Case cases[] = {
      {"the 2048th character is dropped", std::string(2047, '0') + "5", 0},
      {"the 2047th character is kept", std::string(2046, '0') + "5", 5},
      {"garbage past the cut is not seen", "7" + std::string(2046, ' ') + "x", 7},
      {"garbage before the cut still counts", "7" + std::string(2045, ' ') + "x", kDefault},
  };
  for (const auto& c : cases) {
    writeText(filePath_, "[Calibration]\nOffset=" + c.value + "\n");
    EXPECT_EQ(settings().readInteger("Calibration", "Offset", kDefault), c.expected) << c.name;
  }
}

// One object rewrites the same key each time, and comparing the full list of lines shows that no
// second Offset line appears. The read default 5 is not among the values, so a failed read cannot
// pass.
TEST_F(SettingsFileTest, WrittenValuesReadBackUnchanged) {
  struct Case {
    int value;
    const char* line;
  };
  const Case cases[] = {
      {6, "Offset=6"},
      {0, "Offset=0"},
      {-2, "Offset=-2"},
      {-1920, "Offset=-1920"},
      {100000, "Offset=100000"},
      {INT_MAX, "Offset=2147483647"},
      {INT_MIN, "Offset=-2147483648"},
  };
  SettingsFile file = settings();
  for (const auto& c : cases) {
    ASSERT_TRUE(file.writeInteger("Calibration", "Offset", c.value)) << c.value;
    EXPECT_EQ(nonBlankLinesOf(readText(filePath_)),
              (std::vector<std::string>{"[Calibration]", c.line}))
        << c.value;
    EXPECT_EQ(file.readInteger("Calibration", "Offset", 5), c.value);
  }
}

// Sections and keys must stand in the order in which they were first written.
TEST_F(SettingsFileTest, FirstRunWritesTheExpectedFile) {
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Top", 6));
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Left", 21));
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Width", 452));
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Height", 355));
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 1));
  ASSERT_TRUE(file.writeInteger("Calibration", "Offset", 5));
  ASSERT_TRUE(file.writeInteger("Calibration", "Gain_1", 5));
  ASSERT_TRUE(file.writeInteger("Calibration", "Gain_2", 5));

  const std::string text = readText(filePath_);
  EXPECT_EQ(nonBlankLinesOf(text),
            (std::vector<std::string>{"[ScopeMainForm]", "Top=6", "Left=21", "Width=452",
                                      "Height=355", "[Menu]", "Skin=1", "[Calibration]", "Offset=5",
                                      "Gain_1=5", "Gain_2=5"}));

  // Sections are set apart by blank lines; the keys of a section follow one another directly, and
  // the file starts with its first section and ends with a line break.
  const std::vector<std::string> lines = linesOf(text);
  // Guards front() and back() below, which need at least one line.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[ScopeMainForm]");
  EXPECT_EQ(text.back(), '\n');
  // Starts at 1 because each line is judged by the one before it, and the first line has none.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with('[')) {
      EXPECT_EQ(lines[i - 1], "") << lines[i];
    } else if (!lines[i].empty()) {
      EXPECT_NE(lines[i - 1], "") << lines[i];
    }
  }
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

// Compares raw bytes, blank lines included, so separators must not pile up from one run to the
// next.
TEST_F(SettingsFileTest, RewritingTheSameValuesChangesNoByte) {
  SettingsFile file = settings();
  const auto shutdown = [&file] {
    return file.writeInteger("ScopeMainForm", "Top", -6) && file.writeInteger("Menu", "Skin", 9) &&
           file.writeInteger("Calibration", "Offset", 5);
  };
  ASSERT_TRUE(shutdown());
  const std::string first = readText(filePath_);
  ASSERT_TRUE(shutdown());
  EXPECT_EQ(readText(filePath_), first);
}

// Width goes to the end of its own section, ahead of "[Menu]", while a section not yet present
// goes to the end of the file.
TEST_F(SettingsFileTest, ExistingKeyKeepsItsPlaceAndNewKeysAreAppended) {
  writeText(filePath_, "[ScopeMainForm]\nTop=1\nLeft=2\n[Menu]\nSkin=3\n");
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Top", 6));
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Width", 452));
  ASSERT_TRUE(file.writeInteger("Calibration", "Gain_2", 4));
  EXPECT_EQ(nonBlankLinesOf(readText(filePath_)),
            (std::vector<std::string>{"[ScopeMainForm]", "Top=6", "Left=2", "Width=452", "[Menu]",
                                      "Skin=3", "[Calibration]", "Gain_2=4"}));
}

// A match that ignores case must lead to an update in place; a second "[Menu]" section or "Skin"
// key would show in the list.
TEST_F(SettingsFileTest, KeyWrittenInAnotherCaseKeepsTheStoredSpelling) {
  writeText(filePath_, "[menu]\nskin=3\n");
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(nonBlankLinesOf(readText(filePath_)), (std::vector<std::string>{"[menu]", "skin=4"}));
}

// Comments, unknown keys, an empty value and a backslash come through a write. Spaces around the
// equals sign do not: "Path = C:\Temp" returns as "Path=C:\Temp". The new Calibration section is
// placed before the closing remarks, which stay last.
TEST_F(SettingsFileTest, ForeignSectionsKeysAndCommentsSurviveAWrite) {
  writeText(filePath_,
            "; Written by hand\n"
            "[Other program]\n"
            "Name=Foo Bar\n"
            "; a note on the next key\n"
            "Empty=\n"
            "Path = C:\\Temp\n"
            "\n"
            "# about the window\n"
            "[ScopeMainForm]\n"
            "Top=1\n"
            "Custom=abc\n"
            "[Menu]\n"
            "Skin=3\n"
            "; closing remark\n"
            "# and another\n");
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Top", 6));
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 2));
  ASSERT_TRUE(file.writeInteger("Calibration", "Offset", -2));
  EXPECT_EQ(
      nonBlankLinesOf(readText(filePath_)),
      (std::vector<std::string>{
          "; Written by hand", "[Other program]", "Name=Foo Bar", "; a note on the next key",
          "Empty=", "Path=C:\\Temp", "# about the window", "[ScopeMainForm]", "Top=6", "Custom=abc",
          "[Menu]", "Skin=2", "[Calibration]", "Offset=-2", "; closing remark", "# and another"}));
  EXPECT_EQ(file.readInteger("Other program", "Name", 0), 0);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

// The lone byte E9 is not valid UTF-8, so the text has to pass through as bytes without being
// decoded. The literals are split before "e" because a hexadecimal escape takes in all hexadecimal
// digits that follow, and "e" is one.
TEST_F(SettingsFileTest, ForeignBytesAndByteOrderMarkSurvive) {
  const std::string bom = "\xEF\xBB\xBF";
  writeText(filePath_, bom +
                           "[Menu]\nSkin=3\n[Names]\nGreeting=Gr\xC3\xBC\xC3\x9F"
                           "e\nOld=caf\xE9\n");
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  const std::string text = readText(filePath_);
  EXPECT_TRUE(text.starts_with(bom + "[Menu]\n"));
  // The mark is cut off first, or it would be part of the first line compared.
  EXPECT_EQ(nonBlankLinesOf(text.substr(bom.size())),
            (std::vector<std::string>{"[Menu]", "Skin=4", "[Names]",
                                      "Greeting=Gr\xC3\xBC\xC3\x9F"
                                      "e",
                                      "Old=caf\xE9"}));
  // A section name right behind the mark must still be recognised when reading.
  EXPECT_EQ(settings().readInteger("Menu", "Skin", 1), 4);
}

TEST_F(SettingsFileTest, NoByteOrderMarkIsAdded) {
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 1));
  EXPECT_TRUE(readText(filePath_).starts_with("[Menu]\n"));
}

// Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
// file left with default permissions would be noticed.
TEST_F(SettingsFileTest, WriteKeepsThePermissionsOfTheFile) {
  writeText(filePath_, "[Menu]\nSkin=3\n");
  fs::permissions(filePath_,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(fs::status(filePath_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Missing parent folders are an error for the writer, which must not create even the first of
// them.
TEST_F(SettingsFileTest, WriteIntoMissingFolderFailsAndCreatesNothing) {
  SettingsFile file((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(SettingsFileTest, WriteBelowAPlainFileFails) {
  writeText(folder_ / "Brastel", "not a folder");
  SettingsFile file((folder_ / "Brastel" / "FGX01.ini").string());
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_EQ(readText(folder_ / "Brastel"), "not a folder");
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"Brastel"}));
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
}

// The entry named "inside" shows that the folder was neither replaced nor emptied. Reading from
// such a path gives the default.
TEST_F(SettingsFileTest, WriteToAPathThatIsAFolderFails) {
  fs::create_directory(filePath_);
  writeText(filePath_ / "inside", "kept");
  SettingsFile file = settings();
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_TRUE(fs::is_directory(filePath_));
  EXPECT_EQ(namesIn(filePath_), (std::vector<std::string>{"inside"}));
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
}

// The file's own bits would still allow writing, but no new name can be made in the folder. The
// write must report failure and leave the old text whole.
TEST_F(SettingsFileTest, WriteIntoReadOnlyFolderFailsAndKeepsTheFile) {
  if (runningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  const std::string old = "[ScopeMainForm]\nTop=1\n";
  writeText(filePath_, old);
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  SettingsFile file = settings();
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

// The reverse case: the folder would allow a new file to be renamed over the old one, so the
// file's own missing write permission has to be respected.
TEST_F(SettingsFileTest, WriteToReadOnlyFileFailsAndKeepsIt) {
  if (runningAsRoot()) GTEST_SKIP() << "permission bits do not stop root";
  const std::string old = "[ScopeMainForm]\nTop=1\n";
  writeText(filePath_, old);
  fs::permissions(filePath_, fs::perms::owner_read);
  SettingsFile file = settings();
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

// Stands in for a full disk, and stops root as well: past the file size limit write() fails with
// EFBIG once SIGXFSZ is ignored.
class FileSizeLimit {
 public:
  // The limit and the signal setting hold for the whole process, so other files written while the
  // object lives are bound by them too.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Comes before the limit is lowered, because by default SIGXFSZ ends the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit drops. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Lifts the limit before the signal handler returns, so the default action is not in force while
  // the limit is low.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// The old text is 8028 bytes long, so a new copy of similar size hits the 4096-byte limit partway.
TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string old = "[Notes]\nText=" + std::string(8000, 'n') + "\n[Menu]\nSkin=3\n";
  writeText(filePath_, old);
  SettingsFile file = settings();
  // Starts as true so that the check below passes only on a false returned by writeInteger.
  bool written = true;
  {
    // The inner block ends the limit before the checks run, so their own output cannot run into
    // it.
    const FileSizeLimit limit(4096);
    written = file.writeInteger("Menu", "Skin", 4);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 3);
}

}  // namespace
