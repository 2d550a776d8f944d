/*
 * Exercises SettingsFile, an INI file of integers, and parseSettingsInteger, which turns text into
 * an optional int, mostly against real files. A shared fixture gives each test a scratch folder
 * and one settings path in it. A typical test puts exact bytes on disk, calls readInteger,
 * writeInteger or check, and then compares the result, the bytes of the file and the listing of
 * the folder. The parameterized suites derive from the same fixture and draw their situation from
 * a case struct. The rules held throughout are that an unusable value or file reads as the
 * caller's default, and that a write changes only the value it was given or else fails and leaves
 * what was there.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/deadline.h"
#include "../support/file_size_limit.h"
#include "../support/other_user.h"
#include "../support/recorded_reports.h"
#include "../support/scratch_files.h"
#include "core/result.h"
#include "core/settings_integer.h"

namespace fgx01 {

namespace fs = std::filesystem;

namespace {

// Splits at '\n' only, so a '\r' stays at the end of its line. A final line break adds no empty
// line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Drops lines that are exactly empty; a line holding a space or a '\r' counts as content and
// stays. Tests use it where the order of entries matters but the spacing between sections does
// not.
std::vector<std::string> nonBlankLinesOf(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  std::erase(lines, std::string());
  return lines;
}

// GoogleTest builds a new fixture object for each test, so no test sees files that another one
// wrote.
class SettingsFileTest : public testing::Test {
 protected:
  // A fatal assertion returns from the function it stands in, which a constructor cannot do, hence
  // SetUp. With an empty folder_ the settings path would shrink to a bare "FGX01.ini" in the
  // working directory, so the test body must not run.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // Gives a new object for the same path on each call. A test that calls it once to write and
  // again to read therefore proves that the value went through the disk and not through the
  // object.
  SettingsFile settings() const { return SettingsFile(filePath_.string()); }

  // Members are initialized in the order of declaration: the folder is created first, folder_
  // takes its path, and filePath_ is built from folder_. Reordering these three would read members
  // that are not yet set.
  const ScratchFolder scratch_{"fgx01-settings"};
  const fs::path folder_ = scratch_.path();
  const fs::path filePath_ = folder_ / "FGX01.ini";
};

TEST(ParseSettingsInteger, AcceptsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    int expected;
  };
  // Leading zeros do not mean octal, so "08" is 8. The sign comes before the "0x" or "$" prefix,
  // and blanks or tabs around the number are ignored. "-0x80000000" has the magnitude 2147483648,
  // which does not fit a positive int, so the range check has to take the sign into account. The
  // length of the text is no limit either, as the many zeros before 42 show.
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
    // Reading an empty optional is undefined behaviour, so a missing value has to end the test
    // before the comparison below.
    ASSERT_TRUE(value.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*value, c.expected) << '"' << c.text << '"';
  }
}

TEST(ParseSettingsInteger, RejectsEverythingElse) {
  // The number must fill the whole text apart from outer blanks, so "12abc" is refused and not cut
  // to 12. Hexadecimal values are not wrapped: "0x80000000" is 2147483648, one above INT_MAX, and
  // does not become INT_MIN. A line break is not one of the ignored blanks, which is why "5\n"
  // fails while "12 " passes in the table above.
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
    // Comparing with nullopt makes a failure print the value that was wrongly accepted.
    EXPECT_EQ(parseSettingsInteger(text), std::nullopt) << '"' << text << '"';
  }
}

TEST_F(SettingsFileTest, PathIsTheOneGiven) {
  EXPECT_EQ(settings().path(), filePath_.string());
}

TEST_F(SettingsFileTest, BindingDoesNotTouchTheDisk) {
  // The parent folders are missing here, while the second object lies in an existing folder. The
  // empty listing shows that neither constructor created a file or a folder.
  const SettingsFile missingFolder((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  const SettingsFile file = settings();
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(SettingsFileTest, MissingFileGivesDefaults) {
  const SettingsFile file = settings();
  // The three defaults differ, one being negative, so a fixed fallback value could not pass.
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
  EXPECT_EQ(file.readInteger("Calibration", "Offset", -7), -7);
  // Reading must not create the file as a side effect.
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(SettingsFileTest, MissingFolderGivesDefaults) {
  // Two levels of the path are missing, not just the file; for a reader this is the same as having
  // no stored value.
  const SettingsFile file((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Left", 21), 21);
}

TEST_F(SettingsFileTest, MissingSectionOrKeyGivesDefault) {
  writeText(filePath_, "[Menu]\nSkin=3\n[Calibration]\nOffset=4\n");
  const SettingsFile file = settings();
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
  // "Top" is missing from a section that exists, whereas the read before it asks for a section
  // that does not.
  EXPECT_EQ(file.readInteger("Menu", "Top", 6), 6);
  EXPECT_EQ(file.readInteger("Calibration", "Gain_1", 5), 5);
  // These last two reads find stored values. They prove that the file was readable, so the
  // defaults above came from the missing names alone.
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 3);
  EXPECT_EQ(file.readInteger("Calibration", "Offset", 5), 4);
}

TEST_F(SettingsFileTest, ReadsStoredValueTexts) {
  struct Case {
    const char* line;
    int expected;
  };
  // No line in the table stores 77, so a result of 77 can only be the fallback.
  constexpr int kDefault = 77;
  // Text that is not entirely a number gives the default, not its numeric beginning: "6 px" is 77,
  // not 6. Values out of range do so too: 4294967296 is 2 to the power of 32 and would become 0 if
  // it were cut to 32 bits, and 2147483648 is one above INT_MAX. INT_MIN itself still fits.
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
    // The object is new for each case, so nothing can be carried over from the line before.
    EXPECT_EQ(settings().readInteger("ScopeMainForm", "Top", kDefault), c.expected) << c.line;
  }
}

TEST_F(SettingsFileTest, NamesAreComparedWithoutCase) {
  // Both the section and the key are spelled differently from the request below, so each
  // comparison has to ignore case.
  writeText(filePath_, "[scopemainform]\nTOP=9\n");
  EXPECT_EQ(settings().readInteger("ScopeMainForm", "Top", 6), 9);
}

TEST_F(SettingsFileTest, ReadsTheFileAfreshEachTime) {
  // One object is kept for the whole test on purpose, because a value cached inside it would show
  // up as a stale 2 in the later reads.
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 2));
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 2);
  writeText(filePath_, "[Menu]\nSkin=7\n");
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 7);
  // With the file gone the read falls back to 1. The 7 that was read a moment ago must not linger.
  fs::remove(filePath_);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
}

TEST_F(SettingsFileTest, LongValuesAreCutAt2047Characters) {
  struct Case {
    const char* name;
    std::string value;
    int expected;
  };
  constexpr int kDefault = 77;
  // The cut comes before parsing. With 2047 zeros the "5" is character 2048 and is lost, leaving
  // 0; with 2046 zeros it is character 2047 and counts. Likewise "7" and 2046 blanks fill the 2047
  // characters, so the "x" is dropped and the blanks are trimmed, giving 7. With one blank fewer
  // the "x" stays, and the text is no number.
  const Case cases[] = {
      {"the 2048th character is dropped", std::string(2047, '0') + "5", 0},
      {"the 2047th character is kept", std::string(2046, '0') + "5", 5},
      {"garbage past the cut is not seen", "7" + std::string(2046, ' ') + "x", 7},
      {"garbage before the cut still counts", "7" + std::string(2045, ' ') + "x", kDefault},
  };
  for (const auto& c : cases) {
    // No blank follows the equals sign, so the first character of the value is also the first one
    // counted.
    writeText(filePath_, "[Calibration]\nOffset=" + c.value + "\n");
    EXPECT_EQ(settings().readInteger("Calibration", "Offset", kDefault), c.expected) << c.name;
  }
}

TEST_F(SettingsFileTest, WrittenValuesReadBackUnchanged) {
  struct Case {
    int value;
    const char* line;
  };
  // The second column fixes the stored form: plain decimal without a plus sign, padding or digit
  // grouping, up to both ends of the int range.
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
    // Each pass overwrites the value of the pass before, so a single key line shows that the write
    // replaced it and did not append. The parentheses around the vector are needed because the
    // commas inside its braces would otherwise split the macro's arguments.
    EXPECT_EQ(nonBlankLinesOf(readText(filePath_)),
              (std::vector<std::string>{"[Calibration]", c.line}))
        << c.value;
    // The default 5 is not among the written values, so a failed read cannot look like a success.
    EXPECT_EQ(file.readInteger("Calibration", "Offset", 5), c.value);
  }
}

TEST_F(SettingsFileTest, FirstRunWritesTheExpectedFile) {
  SettingsFile file = settings();
  // There is no file yet, so this first write has to create it. The later ones extend it, and the
  // order of the calls becomes the order in the file.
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
  // Stops the test before front() and back() are called on something empty. If there is at least
  // one line, the text has at least one character as well.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[ScopeMainForm]");
  EXPECT_EQ(text.back(), '\n');
  // Starts at 1 because each step looks at the line before. A header needs an empty line in front
  // of it and a key line must not have one; the first line is covered by the check on front().
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with('[')) {
      EXPECT_EQ(lines[i - 1], "") << lines[i];
    } else if (!lines[i].empty()) {
      EXPECT_NE(lines[i - 1], "") << lines[i];
    }
  }
  // A write goes through a temporary file beside the settings file, so the listing also shows that
  // none of the eight writes left one behind.
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

TEST_F(SettingsFileTest, RewritingTheSameValuesChangesNoByte) {
  SettingsFile file = settings();
  // The && chain stops at the first failed write and reports false, so the assertion on the result
  // covers all three writes.
  const auto shutdown = [&file] {
    return file.writeInteger("ScopeMainForm", "Top", -6) && file.writeInteger("Menu", "Skin", 9) &&
           file.writeInteger("Calibration", "Offset", 5);
  };
  ASSERT_TRUE(shutdown());
  const std::string first = readText(filePath_);
  ASSERT_TRUE(shutdown());
  // The whole text is compared, so blank lines piling up with each run would fail here even though
  // the values stay the same.
  EXPECT_EQ(readText(filePath_), first);
}

TEST_F(SettingsFileTest, ExistingKeyKeepsItsPlaceAndNewKeysAreAppended) {
  writeText(filePath_, "[ScopeMainForm]\nTop=1\nLeft=2\n[Menu]\nSkin=3\n");
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Top", 6));
  // Width is new in a section that is followed by another one. It has to go after Left=2, inside
  // its own section, and not to the end of the file, where it would belong to [Menu].
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Width", 452));
  ASSERT_TRUE(file.writeInteger("Calibration", "Gain_2", 4));
  EXPECT_EQ(nonBlankLinesOf(readText(filePath_)),
            (std::vector<std::string>{"[ScopeMainForm]", "Top=6", "Left=2", "Width=452", "[Menu]",
                                      "Skin=3", "[Calibration]", "Gain_2=4"}));
}

TEST_F(SettingsFileTest, KeyWrittenInAnotherCaseKeepsTheStoredSpelling) {
  writeText(filePath_, "[menu]\nskin=3\n");
  // The existing line has to be found without regard to case and then edited in place. Writing the
  // caller's spelling would rename an entry that the user typed.
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(nonBlankLinesOf(readText(filePath_)), (std::vector<std::string>{"[menu]", "skin=4"}));
}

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
  // The three writes take different paths: Top and Skin have their values replaced in place, while
  // Calibration does not exist and is added as a new block.
  ASSERT_TRUE(file.writeInteger("Calibration", "Offset", -2));
  // Every byte stays, spaces around "=" and blank lines included; only the two values change and
  // the new section follows the last line.
  EXPECT_EQ(readText(filePath_),
            "; Written by hand\n"
            "[Other program]\n"
            "Name=Foo Bar\n"
            "; a note on the next key\n"
            "Empty=\n"
            "Path = C:\\Temp\n"
            "\n"
            "# about the window\n"
            "[ScopeMainForm]\n"
            "Top=6\n"
            "Custom=abc\n"
            "[Menu]\n"
            "Skin=2\n"
            "; closing remark\n"
            "# and another\n"
            "\n"
            "\n"
            "[Calibration]\n"
            "Offset=-2\n");
  // The name is found, but "Foo Bar" is not an integer, so the result is the default.
  EXPECT_EQ(file.readInteger("Other program", "Name", 0), 0);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

TEST_F(SettingsFileTest, ForeignBytesAndByteOrderMarkSurvive) {
  const std::string bom = "\xEF\xBB\xBF";
  // The literal is split before the "e" because a hexadecimal escape takes in every hexadecimal
  // digit that follows, and "\x9Fe" would be read as one escape. The last value holds a byte that
  // is not valid UTF-8, so the text cannot be decoded and encoded again without loss.
  writeText(filePath_, bom +
                           "[Menu]\nSkin=3\n[Names]\nGreeting=Gr\xC3\xBC\xC3\x9F"
                           "e\nOld=caf\xE9\n");
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  const std::string text = readText(filePath_);
  // The mark must not hide the first header. If it were taken as part of the name, a second [Menu]
  // would be added at the end.
  EXPECT_TRUE(text.starts_with(bom + "[Menu]\n"));
  // The mark is cut off before the split, since it would otherwise be part of the first line.
  EXPECT_EQ(nonBlankLinesOf(text.substr(bom.size())),
            (std::vector<std::string>{"[Menu]", "Skin=4", "[Names]",
                                      "Greeting=Gr\xC3\xBC\xC3\x9F"
                                      "e",
                                      "Old=caf\xE9"}));
  EXPECT_EQ(settings().readInteger("Menu", "Skin", 1), 4);
}

TEST_F(SettingsFileTest, NoByteOrderMarkIsAdded) {
  // The file is created by this write, so its very first bytes show whether a mark was put in.
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 1));
  EXPECT_TRUE(readText(filePath_).starts_with("[Menu]\n"));
}

TEST_F(SettingsFileTest, WriteKeepsThePermissionsOfTheFile) {
  writeText(filePath_, "[Menu]\nSkin=3\n");
  // This mode is unlikely to match the one a new file gets by default. Because the content is
  // written to a temporary file first, the mode has to be carried over for the result to keep it.
  fs::permissions(filePath_,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(fs::status(filePath_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsFileTest, WriteIntoMissingFolderFailsAndCreatesNothing) {
  SettingsFile file((folder_ / "Brastel" / "FGX01" / "FGX01.ini").string());
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  // A failed write must not create the missing folders on its way, not even the upper one.
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(SettingsFileTest, WriteBelowAPlainFileFails) {
  // A plain file stands where the path needs a folder. It must survive with its content, since
  // replacing it with a folder would be the only way to make the write work.
  writeText(folder_ / "Brastel", "not a folder");
  SettingsFile file((folder_ / "Brastel" / "FGX01.ini").string());
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_EQ(readText(folder_ / "Brastel"), "not a folder");
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"Brastel"}));
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
}

TEST_F(SettingsFileTest, WriteToAPathThatIsAFolderFails) {
  fs::create_directory(filePath_);
  // The entry inside makes it visible if the folder were emptied or replaced, not just whether
  // some folder is still there.
  writeText(filePath_ / "inside", "kept");
  SettingsFile file = settings();
  EXPECT_FALSE(file.writeInteger("ScopeMainForm", "Top", 6));
  EXPECT_TRUE(fs::is_directory(filePath_));
  EXPECT_EQ(namesIn(filePath_), (std::vector<std::string>{"inside"}));
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
  EXPECT_EQ(file.readInteger("ScopeMainForm", "Top", 6), 6);
}

TEST_F(SettingsFileTest, WriteIntoReadOnlyFolderFailsAndKeepsTheFile) {
  const std::string old = "[ScopeMainForm]\nTop=1\n";
  writeText(filePath_, old);
  // Without write permission on the folder no temporary file can be created in it. The settings
  // file keeps its own mode, so the failure comes from the folder alone.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  // Root is not held back by permission bits, so the attempt has to run without root's rights. The
  // callback returns true when the write failed, which is the wanted outcome.
  EXPECT_TRUE(checkedWithoutRoot(folder_, [this] {
    SettingsFile file = settings();
    return !file.writeInteger("ScopeMainForm", "Top", 6);
  })) << "the write must fail";
  // The folder needs its write permission back before anything in it can be removed at the end of
  // the test.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

TEST_F(SettingsFileTest, WriteToReadOnlyFileFailsAndKeepsIt) {
  const std::string old = "[ScopeMainForm]\nTop=1\n";
  writeText(filePath_, old);
  // The folder stays writable, so replacing the file by renaming another over it would be
  // possible. The write has to respect the mode of the file itself and refuse.
  fs::permissions(filePath_, fs::perms::owner_read);
  EXPECT_TRUE(checkedWithoutRoot(folder_, [this] {
    SettingsFile file = settings();
    return !file.writeInteger("ScopeMainForm", "Top", 6);
  })) << "the write must fail";
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // The long value makes the file about twice the 4096 bytes allowed below, so the new content
  // cannot be written in full. The key to change comes after it, in the part that would be lost.
  const std::string old = "[Notes]\nText=" + std::string(8000, 'n') + "\n[Menu]\nSkin=3\n";
  writeText(filePath_, old);
  SettingsFile file = settings();
  Result<void> written;
  {
    // The limit applies to the process, so it is confined to this block. The checks below, and any
    // output they cause, run without it.
    const FileSizeLimit limit(4096);
    written = file.writeInteger("Menu", "Skin", 4);
  }
  EXPECT_FALSE(written);
  // The message names the temporary file, not the settings file, because that is where the writing
  // broke off.
  EXPECT_NE(written.reason().find(std::string("cannot write ") + filePath_.string() + ".tmp"),
            std::string::npos)
      << written.reason();
  // EFBIG is the error for a file growing past the allowed size. Finding its text shows that the
  // cause was passed on and not replaced by a later error from the cleanup.
  EXPECT_NE(written.reason().find(std::strerror(EFBIG)), std::string::npos) << written.reason();
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
  // The old value is still readable, so the failure cost nothing but the new value.
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 3);
}

// ---- Why a write failed ----

struct WriteFailureCase {
  // Names the case in test output only; no check depends on it.
  const char* situation;
  // Prepares the folder and gives the settings file's path.
  std::function<fs::path(const fs::path& folder)> make;
  const char* step;  // followed by the path given
  // Follows the path without a gap: ".tmp" begins the name of a temporary file, and ":" shows that
  // the path itself ends there.
  const char* pathSuffix;
  // Must be the very end of the message, so nothing may be added after the cause.
  const char* cause;
};

// GoogleTest finds this overload through the namespace of its argument. Without it a failing case
// would be printed as raw bytes.
void PrintTo(const WriteFailureCase& c, std::ostream* out) {
  *out << c.situation;
}

// Deriving from the plain fixture gives each case its own scratch folder, so the same file name
// can be used in every row.
class SettingsWriteFailure : public SettingsFileTest,
                             public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(SettingsWriteFailure, NamesTheFileTheStepAndTheCauseOnce) {
  const WriteFailureCase& c = GetParam();
  // The case prepares the obstacle and returns the path in one step, so the folder is in its final
  // state before the SettingsFile is made.
  const std::string path = c.make(folder_).string();
  SettingsFile file(path);
  // Has to exist before the write, or the report made during it would not be recorded.
  const RecordedReports recorded;
  const Result<void> written = file.writeInteger("Menu", "Skin", 4);
  ASSERT_FALSE(written);
  const std::string& reason = written.reason();
  // rfind with position 0 can only match at the start, so this tests a prefix without searching
  // the rest of the text.
  EXPECT_EQ(reason.rfind("cannot store Menu/Skin in " + path + ": ", 0), 0u) << reason;
  // The parentheses turn " " + path into a std::string first, since adding two C strings would not
  // compile. For a missing folder the text sought is "cannot create the temporary file", a space,
  // the path and ".tmp".
  EXPECT_NE(reason.find(c.step + (" " + path) + c.pathSuffix), std::string::npos) << reason;
  EXPECT_EQ(reason.substr(reason.size() - std::strlen(c.cause)), c.cause) << reason;
  // One failure gives exactly one report, and the fatal form protects the index below. The caller
  // and the report get the same text.
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Settings);
  EXPECT_EQ(recorded.reports()[0].what, reason);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SettingsWriteFailure,
    testing::Values(WriteFailureCase{"folder that is a plain file",
                                     [](const fs::path& folder) {
                                       // Looking up a path below a plain file is an error in
                                       // itself, so this case fails at the first step. The missing
                                       // folder in the next case passes the lookup as a file that
                                       // does not exist yet and fails only when the temporary file
                                       // is created.
                                       writeText(folder / "Brastel", "not a folder");
                                       return folder / "Brastel" / "FGX01.ini";
                                     },
                                     "cannot look up", ":", "Not a directory"},
                    WriteFailureCase{
                        "missing folder",
                        [](const fs::path& folder) { return folder / "missing" / "FGX01.ini"; },
                        "cannot create the temporary file", ".tmp", "No such file or directory"},
                    WriteFailureCase{"folder in the file's place",
                                     [](const fs::path& folder) {
                                       fs::create_directory(folder / "FGX01.ini");
                                       return folder / "FGX01.ini";
                                     },
                                     "cannot read", ":", "Not a regular file"},
                    WriteFailureCase{"file above the size limit",
                                     [](const fs::path& folder) {
                                       // The content is valid, so the size is the only thing that
                                       // can be wrong with this file.
                                       writeText(folder / "FGX01.ini", "[Menu]\nSkin=3\n");
                                       // Extends the file to one byte above the limit, the
                                       // smallest size that has to be refused.
                                       fs::resize_file(folder / "FGX01.ini",
                                                       SettingsFile::kFileByteLimit + 1);
                                       return folder / "FGX01.ini";
                                     },
                                     "cannot read", ":", "File larger than 16 MiB"}));

TEST_F(SettingsFileTest, UnusableFileIsReportedWithItsPath) {
  fs::create_directory(filePath_);
  const RecordedReports recorded;
  const Result<void> usable = settings().check();
  // The caller gets the bare cause, while the report below adds the path, because its reader does
  // not know which file was checked.
  EXPECT_EQ(usable.reason(), "Not a regular file");
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Settings);
  EXPECT_EQ(recorded.reports()[0].what, filePath_.string() + " cannot be used: Not a regular file");
}

// ---- Bytes the program does not own ----

struct SettingsLayoutCase {
  const char* situation;
  // A std::string keeps its length, so NUL bytes can be part of the content; a C string would end
  // at the first one.
  std::string before;
  std::string after;  // once Menu/Skin is written as 4
};

void PrintTo(const SettingsLayoutCase& c, std::ostream* out) {
  *out << c.situation;
}

class SettingsLayout : public SettingsFileTest,
                       public testing::WithParamInterface<SettingsLayoutCase> {};

// Each case performs the same write, Menu/Skin as 4, so a row only has to give the bytes before
// and after. The value alone is replaced: "  Skin =  3  " becomes "  Skin =  4  " with its blanks
// intact.
TEST_P(SettingsLayout, OnlyTheValueOfTheKeyChanges) {
  writeText(filePath_, GetParam().before);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  // A new key goes after the last key of its section and before trailing blank lines and comments:
  // Skin=4 follows C=2 and stands ahead of "; note". If the section holds only a comment, the key
  // goes right below the header. A file without a final line end does not gain one, so "Color=1"
  // is followed by a break and "Skin=4" by none.
  EXPECT_EQ(readText(filePath_), GetParam().after);
  // Guards against editing a line that the reader does not use. With Skin=1 and Skin=3 in one
  // section the last one is read, so changing the first would still read back as 3.
  EXPECT_EQ(settings().readInteger("Menu", "Skin", 1), 4);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

using namespace std::string_literals;

// Rows with "\0" carry the s suffix, since the length would otherwise end at the first NUL. A new
// section gets two blank lines before it, fewer if some are there: "A=1\n\n\n" gets none added,
// and four NUL bytes without a line end get three breaks, one to end the line and two blank. Added
// lines use the file's own line end, CR LF or LF.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLayout,
    testing::Values(
        SettingsLayoutCase{"NUL byte before the section",
                           "[Other]\nA=1\0hidden\n[Later]\nB=2\n[Menu]\nSkin=3\n"s,
                           "[Other]\nA=1\0hidden\n[Later]\nB=2\n[Menu]\nSkin=4\n"s},
        SettingsLayoutCase{"NUL bytes after the section", "[Menu]\nSkin=3\n\0\0\0[Other]\nA=1\n"s,
                           "[Menu]\nSkin=4\n\0\0\0[Other]\nA=1\n"s},
        SettingsLayoutCase{"nothing but NUL bytes", "\0\0\0\0"s, "\0\0\0\0\n\n\n[Menu]\nSkin=4\n"s},
        SettingsLayoutCase{"CR LF line ends", "[Menu]\r\nSkin=3\r\n[Other]\r\nA = 1\r\n",
                           "[Menu]\r\nSkin=4\r\n[Other]\r\nA = 1\r\n"},
        SettingsLayoutCase{"new key among CR LF line ends",
                           "[Menu]\r\nColor=1\r\n[Other]\r\nA = 1\r\n",
                           "[Menu]\r\nColor=1\r\nSkin=4\r\n[Other]\r\nA = 1\r\n"},
        SettingsLayoutCase{"new section after CR LF line ends", "[Other]\r\nA = 1\r\n",
                           "[Other]\r\nA = 1\r\n\r\n\r\n[Menu]\r\nSkin=4\r\n"},
        SettingsLayoutCase{"blanks around key and value", "[Menu]\n  Skin =  3  \n",
                           "[Menu]\n  Skin =  4  \n"},
        SettingsLayoutCase{"blanks around the section name", "[ Menu ]\t; window\nSkin=3\n",
                           "[ Menu ]\t; window\nSkin=4\n"},
        SettingsLayoutCase{"lines without an equals sign",
                           "[Other]\njust words\n[Menu]\nSkin=3\nmore\n",
                           "[Other]\njust words\n[Menu]\nSkin=4\nmore\n"},
        SettingsLayoutCase{"repeated key: the last one is read, so it changes",
                           "[Menu]\nSkin=1\nSkin=3\n", "[Menu]\nSkin=1\nSkin=4\n"},
        SettingsLayoutCase{"repeated section holding the key",
                           "[Menu]\nSkin=1\n[Other]\nA=1\n[menu]\nSize=2\n",
                           "[Menu]\nSkin=4\n[Other]\nA=1\n[menu]\nSize=2\n"},
        SettingsLayoutCase{"repeated section without the key",
                           "[Menu]\nA=1\n[Other]\nB=1\n[Menu]\nC=2\n\n; note\n",
                           "[Menu]\nA=1\n[Other]\nB=1\n[Menu]\nC=2\nSkin=4\n\n; note\n"},
        SettingsLayoutCase{"bytes that are not UTF-8 and a byte-order mark",
                           "\xEF\xBB\xBF[Names]\nOld=caf\xE9\n\xFF\xFE=\x80\n[Menu]\nSkin=3\n",
                           "\xEF\xBB\xBF[Names]\nOld=caf\xE9\n\xFF\xFE=\x80\n[Menu]\nSkin=4\n"},
        SettingsLayoutCase{"byte-order mark right before the section",
                           "\xEF\xBB\xBF[Menu]\nSkin=3\n", "\xEF\xBB\xBF[Menu]\nSkin=4\n"},
        SettingsLayoutCase{"no line end after the value", "[Menu]\nSkin=3", "[Menu]\nSkin=4"},
        SettingsLayoutCase{"no line end after the last key", "[Menu]\nColor=1",
                           "[Menu]\nColor=1\nSkin=4"},
        SettingsLayoutCase{"empty value", "[Menu]\nSkin=\n[Other]\nA=1\n",
                           "[Menu]\nSkin=4\n[Other]\nA=1\n"},
        SettingsLayoutCase{"the key only in a comment", "[Menu]\n;Skin=3\n",
                           "[Menu]\nSkin=4\n;Skin=3\n"},
        SettingsLayoutCase{"the key only in another section", "[Other]\nSkin=3\n",
                           "[Other]\nSkin=3\n\n\n[Menu]\nSkin=4\n"},
        SettingsLayoutCase{"blank lines already at the end", "[Other]\nA=1\n\n\n",
                           "[Other]\nA=1\n\n\n[Menu]\nSkin=4\n"},
        // SimpleIni takes the line after a "[" without "]" as part of a section name, so the
        // value is not edited in place but given a block of its section of its own.
        SettingsLayoutCase{"section line without its bracket before the key",
                           "[Menu]\n[broken\nSkin=3\n",
                           "[Menu]\n[broken\nSkin=3\n\n\n[Menu]\nSkin=4\n"}));

TEST_F(SettingsFileTest, NulByteHidesNothingFromReading) {
  // The NUL bytes stand directly before a header and before a key, where they could spoil the
  // recognition of the name as well as end the text early. The s suffix keeps the bytes after the
  // first NUL in the string.
  writeText(filePath_, "[Menu]\nSkin=3\n\0[Calibration]\nOffset=7\n\0\0Gain_1=8\n"s);
  const SettingsFile file = settings();
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 3);
  EXPECT_EQ(file.readInteger("Calibration", "Offset", 5), 7);
  EXPECT_EQ(file.readInteger("Calibration", "Gain_1", 5), 8);
}

TEST_F(SettingsFileTest, ShutdownWithANulByteKeepsOtherProgramsSectionsByteForByte) {
  // The blank after "\0" matters: "\02" would be a single octal escape and not a NUL followed by a
  // digit.
  const std::string other = "; kept by another program\r\n[Other program]\r\nData = 1\0 2\r\n"s;
  const std::string third = "[Third]\nX=y\nno equals here\n"s;
  // The line ends are mixed on purpose: CR LF in the first part and LF in the rest.
  writeText(filePath_, other + "[Menu]\nSkin=3\n" + third);
  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Top", 6));
  // The section was added by the write just before, so this key has to join it and not open a
  // second block.
  ASSERT_TRUE(file.writeInteger("ScopeMainForm", "Left", 21));
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 2));
  ASSERT_TRUE(file.writeInteger("Calibration", "Offset", 5));
  // The added blocks use CR LF, like the first line of the file, although the lines right before
  // them end in LF. The LF lines are not converted.
  EXPECT_EQ(readText(filePath_), other + "[Menu]\nSkin=2\n" + third +
                                     "\r\n\r\n[ScopeMainForm]\r\nTop=6\r\nLeft=21\r\n"
                                     "\r\n\r\n[Calibration]\r\nOffset=5\r\n");
  EXPECT_EQ(file.readInteger("Calibration", "Offset", 0), 5);
}

// ---- Files that are no regular files ----

struct SpecialFileCase {
  const char* situation;
  // Puts the special file at the given path.
  void (*make)(const fs::path& path);
};

void PrintTo(const SpecialFileCase& c, std::ostream* out) {
  *out << c.situation;
}

void makeFifo(const fs::path& path) {
  // A fatal assertion in a helper only leaves the helper, so the calling test has to ask for the
  // failure itself.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
}

void linkTo(const char* target, const fs::path& path) {
  // Skipping also returns from this function alone. The test must check IsSkipped before it goes
  // on, or it would run without any file in place.
  if (!fs::exists(target)) GTEST_SKIP() << "no " << target;
  fs::create_symlink(target, path);
}

// The cases hold plain function pointers, which accept makeFifo and also the lambdas, because
// these capture nothing.
const SpecialFileCase kSpecialFiles[] = {
    {"FIFO", makeFifo},
    {"link to /dev/zero", [](const fs::path& path) { linkTo("/dev/zero", path); }},
    {"link to /dev/urandom", [](const fs::path& path) { linkTo("/dev/urandom", path); }},
};

class SettingsSpecialFile : public SettingsFileTest,
                            public testing::WithParamInterface<SpecialFileCase> {};

TEST_P(SettingsSpecialFile, GivesDefaultsAndIsNeverReplaced) {
  GetParam().make(filePath_);
  // Ends the test body if the special file could not be made; without it the checks below would
  // run against a missing file.
  if (IsSkipped() || HasFatalFailure()) return;
  // symlink_status looks at the link and not at its target, so a link replaced by a regular file
  // would show as a changed type.
  const fs::file_status before = fs::symlink_status(filePath_);
  {
    // Opening a FIFO for reading can wait for a writer without end, and /dev/zero never reaches an
    // end of file. The deadline covers the block where such a hang could happen.
    const Deadline deadline(std::string("settings file that is a ") + GetParam().situation);
    SettingsFile file = settings();
    EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
    // The write has to fail rather than put a regular file in the place of the special one.
    EXPECT_FALSE(file.writeInteger("Menu", "Skin", 4));
  }
  EXPECT_EQ(fs::symlink_status(filePath_).type(), before.type());
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

TEST_P(SettingsSpecialFile, ProblemSaysWhy) {
  GetParam().make(filePath_);
  if (IsSkipped() || HasFatalFailure()) return;
  const Deadline deadline(std::string("looking at a settings file that is a ") +
                          GetParam().situation);
  // A link is judged by what it leads to. These links are refused for their target, while links to
  // regular files are accepted in the tests further down.
  EXPECT_EQ(settings().check().reason(), "Not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsSpecialFile, testing::ValuesIn(kSpecialFiles));

// A file of `size` bytes that begins with `text`, without writing them all.
void writeSparse(const fs::path& path, const std::string& text, std::uintmax_t size) {
  writeText(path, text);
  // The added part reads as zero bytes and needs no data written. The size must not be below the
  // length of the text, which would be cut otherwise.
  fs::resize_file(path, size);
}

TEST_F(SettingsFileTest, FileUpToTheSizeLimitIsRead) {
  // Exactly the limit is still allowed, and the zero bytes that fill up the file must not disturb
  // the entries before them.
  writeSparse(filePath_, "[Menu]\nSkin=3\n", SettingsFile::kFileByteLimit);
  EXPECT_EQ(settings().readInteger("Menu", "Skin", 1), 3);
  EXPECT_TRUE(settings().check());
}

TEST_F(SettingsFileTest, MissingOrOrdinaryFileHasNoProblem) {
  // A missing file is the normal state before the first write, so it counts as usable.
  EXPECT_TRUE(settings().check());
  writeText(filePath_, "[Menu]\nSkin=3\n");
  EXPECT_TRUE(settings().check());
}

TEST_F(SettingsFileTest, FolderAsTheFileHasAProblem) {
  fs::create_directory(filePath_);
  EXPECT_EQ(settings().check().reason(), "Not a regular file");
}

TEST_F(SettingsFileTest, LargerFileGivesDefaultsAndIsNotRewritten) {
  writeSparse(filePath_, "[Menu]\nSkin=3\n", SettingsFile::kFileByteLimit + 1);
  SettingsFile file = settings();
  EXPECT_EQ(file.check().reason(), "File larger than 16 MiB");
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
  EXPECT_FALSE(file.writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(fs::file_size(filePath_), SettingsFile::kFileByteLimit + 1);
  // The text "[Menu]\nSkin=3\n" is 14 bytes long, 7 for each line. Together with the size check
  // this shows that the start was not rewritten and the rest not cut off.
  EXPECT_EQ(readText(filePath_).substr(0, 14), "[Menu]\nSkin=3\n");
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini"}));
}

// ---- A symbolic link as the settings file ----

TEST_F(SettingsFileTest, LinkIsWrittenThroughToItsTarget) {
  fs::create_directory(folder_ / "dotfiles");
  const fs::path target = folder_ / "dotfiles" / "fgx01.ini";
  writeText(target, "[Other]\nA=1\n[Menu]\nSkin=3\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A relative link is resolved from the folder that holds the link, not from the working
  // directory, and the write has to follow it the same way.
  fs::create_symlink("dotfiles/fgx01.ini", filePath_);

  SettingsFile file = settings();
  ASSERT_TRUE(file.writeInteger("Menu", "Skin", 4));
  ASSERT_TRUE(file.writeInteger("Calibration", "Offset", -1));
  // Renaming a temporary file over the link itself would turn it into a regular file and leave the
  // target with the old content. The fatal form is used because read_symlink throws on anything
  // but a link.
  ASSERT_TRUE(fs::is_symlink(filePath_));
  EXPECT_EQ(fs::read_symlink(filePath_), "dotfiles/fgx01.ini");
  EXPECT_EQ(readText(target), "[Other]\nA=1\n[Menu]\nSkin=4\n\n\n[Calibration]\nOffset=-1\n");
  // status follows links, so this is the mode of the target, kept across two writes.
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 4);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini", "dotfiles"}));
  // Neither the folder of the link nor that of the target may hold a temporary file afterwards.
  EXPECT_EQ(namesIn(folder_ / "dotfiles"), (std::vector<std::string>{"fgx01.ini"}));
}

TEST_F(SettingsFileTest, ChainOfLinksIsFollowedToTheEnd) {
  const fs::path target = folder_ / "real.ini";
  writeText(target, "[Menu]\nSkin=3\n");
  // This link stores the target's whole path and the next one only a file name, so both forms have
  // to be resolved within one chain.
  fs::create_symlink(target, folder_ / "middle.ini");
  fs::create_symlink("middle.ini", filePath_);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(readText(target), "[Menu]\nSkin=4\n");
  EXPECT_TRUE(fs::is_symlink(filePath_));
  EXPECT_TRUE(fs::is_symlink(folder_ / "middle.ini"));
}

TEST_F(SettingsFileTest, DanglingLinkCreatesItsTarget) {
  fs::create_directory(folder_ / "elsewhere");
  const fs::path target = folder_ / "elsewhere" / "new.ini";
  // The link is made while its target does not exist. Only the file is missing, not its folder, so
  // the write can create it, and the link must stay a link.
  fs::create_symlink(target, filePath_);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_TRUE(fs::is_symlink(filePath_));
  EXPECT_EQ(readText(target), "[Menu]\nSkin=4\n");
}

TEST_F(SettingsFileTest, LinkLoopFailsAndCreatesNothing) {
  // The two links point at each other, so following them never reaches a file. The write must give
  // up instead of replacing one of them, and the read gives the default.
  fs::create_symlink("loop.ini", filePath_);
  fs::create_symlink("FGX01.ini", folder_ / "loop.ini");
  SettingsFile file = settings();
  EXPECT_FALSE(file.writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(file.readInteger("Menu", "Skin", 1), 1);
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini", "loop.ini"}));
}

// ---- Temporary files of writes that were killed ----

struct LeftoverCase {
  const char* name;  // "<pid>" stands for this process's id
  // The age matters because process ids are reused: a running process with the right id need not
  // be the one that left the file.
  bool old;          // last changed longer ago than the age limit
  bool removed;
};

// The same name occurs both old and new in the table, so the age is printed to tell these cases
// apart.
void PrintTo(const LeftoverCase& c, std::ostream* out) {
  *out << c.name << (c.old ? ", old" : ", new");
}

class SettingsLeftover : public SettingsFileTest,
                         public testing::WithParamInterface<LeftoverCase> {};

// A leftover is removed if its process no longer runs or if the file is older than the limit, and
// only if its name has the exact form of a temporary file of this settings file.
TEST_P(SettingsLeftover, RemovedOnlyWhenItsWriteCanNoLongerFinish) {
  std::string name = GetParam().name;
  if (const std::size_t at = name.find("<pid>"); at != std::string::npos) {
    // The 5 is the length of "<pid>". The id is known only at run time, so it cannot be written in
    // the table.
    name.replace(at, 5, std::to_string(::getpid()));
  }
  const fs::path leftover = folder_ / name;
  // The content is valid and holds 9, so a leftover mistaken for the settings file would be
  // noticed in the last check.
  writeText(leftover, "[Menu]\nSkin=9\n");
  if (GetParam().old) {
    // A minute beyond the limit keeps the case clear of the boundary, however long the test takes.
    const auto age = std::chrono::seconds(SettingsFile::kLeftoverAgeSeconds + 60);
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - age);
  }
  // The cleanup is part of an ordinary write, and leaving a file in place does not make that write
  // fail.
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(fs::exists(leftover), !GetParam().removed);
  EXPECT_EQ(settings().readInteger("Menu", "Skin", 1), 4);
}

// The name must be the settings file's name, ".tmp", digits, "-" and digits, with nothing after
// them. The third name has an id too large for any integer type in use, which counts as a process
// that does not run, so even a new file goes. Unlike section and key names, the file name is
// compared with its case, so "fgx01.ini.tmp999999999-0" stays.
INSTANTIATE_TEST_SUITE_P(Files, SettingsLeftover,
                         testing::Values(
                             // No process has an id this large (pid_max is at most 2^22).
                             LeftoverCase{"FGX01.ini.tmp999999999-0", false, true},
                             LeftoverCase{"FGX01.ini.tmp999999999-17", true, true},
                             LeftoverCase{"FGX01.ini.tmp99999999999999999999999-3", false, true},
                             // Process 1 always runs; this process may be writing right now.
                             LeftoverCase{"FGX01.ini.tmp1-0", false, false},
                             LeftoverCase{"FGX01.ini.tmp1-0", true, true},
                             LeftoverCase{"FGX01.ini.tmp<pid>-5", false, false},
                             LeftoverCase{"FGX01.ini.tmp<pid>-5", true, true},
                             // Other names are never touched, however old.
                             LeftoverCase{"FGX01.ini.tmp999999999", true, false},
                             LeftoverCase{"FGX01.ini.tmp999999999-", true, false},
                             LeftoverCase{"FGX01.ini.tmp-1", true, false},
                             LeftoverCase{"FGX01.ini.tmp999999999-0x", true, false},
                             LeftoverCase{"FGX01.ini.tmp 999999999-0", true, false},
                             LeftoverCase{"FGX01.ini.bak999999999-0", true, false},
                             LeftoverCase{"Other.ini.tmp999999999-0", true, false},
                             LeftoverCase{"fgx01.ini.tmp999999999-0", true, false}));

TEST_F(SettingsFileTest, LeftoverThatIsNoRegularFileIsLeftAlone) {
  // Both names carry an id that cannot be running, so as regular files they would be removed. Only
  // their type protects them.
  const fs::path folderLeftover = folder_ / "FGX01.ini.tmp999999999-1";
  const fs::path linkLeftover = folder_ / "FGX01.ini.tmp999999999-2";
  writeText(folder_ / "kept", "kept");
  fs::create_directory(folderLeftover);
  // The link leads to a regular file, so a check that followed it would take the leftover for
  // removable.
  fs::create_symlink("kept", linkLeftover);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_TRUE(fs::is_directory(folderLeftover));
  EXPECT_TRUE(fs::is_symlink(linkLeftover));
  EXPECT_EQ(readText(folder_ / "kept"), "kept");
}

TEST_F(SettingsFileTest, LeftoverBesideALinksTargetIsRemovedToo) {
  fs::create_directory(folder_ / "dotfiles");
  writeText(folder_ / "dotfiles" / "fgx01.ini", "[Menu]\nSkin=3\n");
  // Files are placed beside the target as well as beside the link, because a leftover can lie in
  // either folder. The single write below has to clear both.
  writeText(folder_ / "dotfiles" / "fgx01.ini.tmp999999999-0", "partial");
  writeText(folder_ / "FGX01.ini.tmp999999999-0", "partial");
  fs::create_symlink("dotfiles/fgx01.ini", filePath_);
  ASSERT_TRUE(settings().writeInteger("Menu", "Skin", 4));
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01.ini", "dotfiles"}));
  EXPECT_EQ(namesIn(folder_ / "dotfiles"), (std::vector<std::string>{"fgx01.ini"}));
}

}  // namespace

}  // namespace fgx01
