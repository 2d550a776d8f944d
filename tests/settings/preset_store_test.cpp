/*
 * Exercises a preset store on real files: a test puts presets or raw INI text into a scratch
 * folder, then checks the bytes on disk, the presets read back, the reason for a failure and the
 * names left in the folder. Small text builders derive valid sections from one fixed preset, and
 * the tables of layouts and damage alter those sections, so input and expected text share their
 * wording. State passes from one store call to the next through the file. The last groups set the
 * store against FIFOs, links, permissions, size limits and other processes, with deadlines around
 * calls that could block.
 */
#include "settings/preset_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../support/deadline.h"
#include "../support/file_size_limit.h"
#include "../support/other_user.h"
#include "../support/recorded_reports.h"
#include "../support/scratch_files.h"
#include "core/result.h"

namespace fgx01 {

// Stands outside the unnamed namespace because gtest finds PrintTo through the namespace of its
// argument. The strings go through PrintToString so that line feeds and NUL bytes show as escapes.
// The doubles print with the stream's default six digits, so 1000 and 1000.0000000000001 look
// alike in a failure message.
void PrintTo(const PanelPreset& preset, std::ostream* out) {
  *out << testing::PrintToString(preset.name) << " waveform " << preset.waveform << " range "
       << preset.rangeCode << " frequency " << preset.frequency << " amplitude " << preset.amplitude
       << " offset " << preset.offsetCode << " sweep " << testing::PrintToString(preset.sweepStart)
       << " " << testing::PrintToString(preset.sweepStop) << " "
       << testing::PrintToString(preset.sweepTime) << (preset.logarithmic ? " log" : " lin")
       << " library " << testing::PrintToString(preset.libraryFile);
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Equal, and the doubles equal bit for bit (-0 is not 0).
bool identical(const PanelPreset& a, const PanelPreset& b) {
  // The first comparison covers the other fields; the bit patterns then catch a lost sign of zero,
  // which == lets pass.
  return a == b &&
         std::bit_cast<std::uint64_t>(a.frequency) == std::bit_cast<std::uint64_t>(b.frequency) &&
         std::bit_cast<std::uint64_t>(a.amplitude) == std::bit_cast<std::uint64_t>(b.amplitude);
}

// A preset whose every field differs from its default.
PanelPreset samplePreset(const std::string& name) {
  PanelPreset preset;
  preset.name = name;
  preset.waveform = 6;
  preset.rangeCode = 3;
  preset.frequency = 2.5;
  preset.amplitude = 7.25;
  preset.offsetCode = 40;
  preset.sweepStart = "1";
  preset.sweepStop = "10";
  // The sweep values are text, so a decimal comma is legal here and must come back unchanged,
  // unlike in Frequency, where it makes the slot unreadable.
  preset.sweepTime = "2,5";
  preset.logarithmic = true;
  preset.libraryFile = "ramp.lib";
  return preset;
}

// The preset the layout cases save, and its section's lines as they must be written.
PanelPreset trianglePreset() {
  // Must agree by hand with kTriangleLines below. The fields left at their defaults, logarithmic
  // and libraryFile, appear there as "Logarithmic=0" and "LibraryFile=".
  PanelPreset preset;
  preset.name = "Triangle";
  preset.waveform = 3;
  preset.rangeCode = 7;
  preset.frequency = 12.5;
  preset.amplitude = 8;
  preset.offsetCode = 0;
  preset.sweepStart = "1";
  preset.sweepStop = "2";
  preset.sweepTime = "3";
  return preset;
}

// The order matters as well as the values, since expected files built from these lines are
// compared byte for byte. It has to be defined above the constants that call validSection(),
// because those are initialised in order of definition and read it.
const std::vector<std::string> kTriangleLines = {
    "Name=Triangle", "Waveform=3",  "Range=7",     "Frequency=12.5", "Amplitude=8", "Offset=0",
    "SweepStart=1",  "SweepStop=2", "SweepTime=3", "Logarithmic=0",  "LibraryFile="};

// The lines, each followed by lineEnd.
std::string joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\n") {
  // The last line gets its lineEnd too, so sections can be put one after another with plain +.
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// Gives twelve lines: for 3, "[Preset3]" and then the eleven lines of kTriangleLines. No blank
// line is added before or after; the layout cases spell those out themselves.
std::string triangleSection(int number, const std::string& lineEnd = "\n") {
  std::vector<std::string> lines = {"[Preset" + std::to_string(number) + "]"};
  lines.insert(lines.end(), kTriangleLines.begin(), kTriangleLines.end());
  return joined(lines, lineEnd);
}

// A section that reads as a valid preset: the triangle with the name given.
std::string validSection(int number, const std::string& name) {
  // The name goes in as it stands, without percent escapes, so it must be text that can stand raw
  // after "Name=".
  std::string section = triangleSection(number);
  const std::string from = "Name=Triangle";
  section.replace(section.find(from), from.size(), "Name=" + name);
  return section;
}

// The section with the line of its key replaced by line ("" removes it).
std::string withLine(std::string section, const std::string& key, const std::string& line) {
  // The line feed in front ties the key to the start of a line, and the header line supplies it
  // for the first key. The key must be present and the section must use plain line feeds.
  const std::size_t at = section.find("\n" + key + "=");
  const std::size_t end = section.find('\n', at + 1);
  // at is the line feed before the line and end the one that closes it, so end - at characters
  // from at + 1 take the line with its own line feed. A line that contains "\n" puts in two:
  // "Offset=1\nOffset=300" makes a repeated key.
  section.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
  return section;
}

// The slots that hold a preset, by number.
std::vector<int> filledSlots(
    const std::array<std::optional<PanelPreset>, PresetStore::kSlots>& all) {
  std::vector<int> numbers;
  for (int index = 0; index < PresetStore::kSlots; ++index) {
    // Indexes run from 0 and slot numbers from 1. The numbers come out ascending, so they can be
    // compared with a literal list.
    if (all[index]) numbers.push_back(index + 1);
  }
  return numbers;
}

// What a folder holds after saves: the presets file and the lock file of saves, nothing left over.
const std::vector<std::string> kFileAndLock{"FGX01-presets.ini", "FGX01-presets.ini.lock"};

// gtest builds a new fixture for each test, so tests share no folder and can run in any order.
class PresetStoreTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty folder_, filePath_ would
  // be a bare file name and the test would write into the current directory.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // Returns a new store on the same path with each call. Tests that call it for separate steps
  // show that the file alone carries the presets over.
  PresetStore store() const { return PresetStore(filePath_.string()); }

  // The three members depend on each other in this order: the path is taken from the folder
  // object, and the file path from that.
  const ScratchFolder scratch_{"fgx01-presets"};
  const fs::path folder_ = scratch_.path();
  const fs::path filePath_ = folder_ / "FGX01-presets.ini";
};

// ---- What is stored reads back the same ----

TEST_F(PresetStoreTest, WritesOneSectionOfPlainLines) {
  PanelPreset preset = samplePreset("Sweep 1 to 10 Hz");
  // 0.1 has no exact double, so the expected "0.1" also shows that the shortest text is written
  // and not a long expansion.
  preset.frequency = 0.1;
  ASSERT_TRUE(store().save(2, preset));
  // Comparing the whole file fixes the key order, the bare "=" without blanks, and that a first
  // section has no blank lines around it.
  EXPECT_EQ(readText(filePath_),
            "[Preset2]\n"
            "Name=Sweep 1 to 10 Hz\n"
            "Waveform=6\n"
            "Range=3\n"
            "Frequency=0.1\n"
            "Amplitude=7.25\n"
            "Offset=40\n"
            "SweepStart=1\n"
            "SweepStop=10\n"
            "SweepTime=2,5\n"
            "Logarithmic=1\n"
            "LibraryFile=ramp.lib\n");
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

TEST_F(PresetStoreTest, EveryFieldReadsBack) {
  PanelPreset first = samplePreset("first");
  PanelPreset second;
  second.name = "second";
  second.waveform = 7;
  second.rangeCode = 8;
  second.frequency = 999.99;
  second.amplitude = 0.2;
  second.offsetCode = 255;
  second.libraryFile = "waves/saw.lib";
  PanelPreset third;
  third.rangeCode = 1;
  PresetStore presets = store();
  // The first, middle and last slot are used, so a shift between slot numbers and array indexes
  // would show.
  ASSERT_TRUE(presets.save(1, first));
  ASSERT_TRUE(presets.save(5, second));
  ASSERT_TRUE(presets.save(9, third));
  const auto all = presets.load();
  EXPECT_EQ(filledSlots(all), (std::vector<int>{1, 5, 9}));
  EXPECT_EQ(all[0], first);
  EXPECT_EQ(all[4], second);
  EXPECT_EQ(all[8], third);
  // slot() takes the number, while load() returns an array from 0: slot 5 is all[4].
  EXPECT_EQ(presets.slot(5), second);
  EXPECT_EQ(presets.slot(2), std::nullopt);
}

TEST_F(PresetStoreTest, AnyTextReadsBackIdentical) {
  // The texts collect what could upset a line-based format: keys, comments and section headers
  // inside a value, line breaks, blanks at the ends, percent signs, quotes, and bytes that are not
  // valid UTF-8. Those with a NUL need the s suffix, because a conversion from a plain literal
  // stops at the first NUL.
  const std::string texts[] = {
      "",
      "a",
      "Name=Other",
      "a=b;c#d",
      "; not a comment",
      "# nor this",
      "[Preset1]",
      "[Preset3]\nName=x\nWaveform=1",
      "line\nbreak",
      "cr\rlf\r\n",
      "nul\0inside"s,
      "\0"s,
      "tab\there",
      "\t",
      " ",
      "  spaced out  ",
      "%",
      "%41 is not A",
      "100%",
      "\"double quoted\"",
      "'single quoted'",
      "<<<END",
      "back\\slash\\",
      "Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x82\xAC \xF0\x9F\x8E\xB5",
      "caf\xE9",
      "\xFF\xFE\x80\xBF",
      "\xC0\xAF overlong",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 past U+10FFFF",
      "\xE2\x82 cut short",
      "\x7F\x01\x1F",
      std::string(5000, 'x') + "\n" + std::string(5000, '='),
  };
  PresetStore presets = store();
  const PanelPreset before = samplePreset("before");
  const PanelPreset after = samplePreset("after");
  // The neighbours are checked again after each text. A value that broke out of its line, such as
  // "[Preset3]\nName=x", would alter one of them or fill a slot that should be empty.
  ASSERT_TRUE(presets.save(1, before));
  ASSERT_TRUE(presets.save(9, after));
  for (const std::string& text : texts) {
    PanelPreset preset = samplePreset(text);
    // The same text goes in alone, between angle brackets and doubled, so blanks and percent signs
    // are tried at the ends of a value as well as inside it. With "%", sweepTime becomes "%%".
    preset.sweepStart = text;
    preset.sweepStop = "<" + text + ">";
    preset.sweepTime = text + text;
    preset.libraryFile = text;
    ASSERT_TRUE(presets.save(4, preset)) << testing::PrintToString(text);
    const auto all = presets.load();
    EXPECT_EQ(filledSlots(all), (std::vector<int>{1, 4, 9})) << testing::PrintToString(text);
    EXPECT_EQ(all[3], preset);
    EXPECT_EQ(all[0], before) << testing::PrintToString(text);
    EXPECT_EQ(all[8], after) << testing::PrintToString(text);
    // Nothing but the line feeds ends a line, so no text can open a line of its own.
    const std::string file = readText(filePath_);
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and count
    // as a control character. Tabs are counted, so they must be written escaped.
    EXPECT_EQ(
        std::count_if(file.begin(), file.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
        0)
        << testing::PrintToString(text);
  }
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

TEST_F(PresetStoreTest, DoublesReadBackBitForBitInTheirShortestText) {
  struct Case {
    double value;
    const char* text;
  };
  // The texts are the shortest that give back the same double. 0.1 + 0.2 needs all of
  // 0.30000000000000004, since 0.3 is a different double, and the neighbour of 1000 needs
  // 1000.0000000000001.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1000, "1000"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789.125, "123456789.125"},
      {1e300, "1e+300"},
      {1e-300, "1e-300"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {-DBL_MAX, "-1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nextafter(1000.0, 2000.0), "1000.0000000000001"},
  };
  PresetStore presets = store();
  for (const Case& c : cases) {
    PanelPreset preset = samplePreset("number");
    preset.frequency = c.value;
    // The opposite sign goes through the other field, so the 0.0 case also stores -0 and the
    // largest double also its negative.
    preset.amplitude = -c.value;
    ASSERT_TRUE(presets.save(6, preset)) << c.text;
    const std::optional<PanelPreset> stored = presets.slot(6);
    ASSERT_TRUE(stored.has_value()) << c.text;
    // Plain equality would accept 0 where -0 was saved.
    EXPECT_TRUE(identical(*stored, preset)) << c.text << ": " << testing::PrintToString(*stored);
    // The line feeds on both sides pin the whole value; without the second one, "1000" would also
    // match "1000.0000000000001".
    EXPECT_NE(readText(filePath_).find("\nFrequency="s + c.text + "\n"), std::string::npos)
        << c.text;
  }
}

// Restores the process's locale when it goes.
class LocaleGuard {
 public:
  // A null locale only asks for the current setting. The answer is copied because a later
  // setlocale() may overwrite the string it points to.
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  std::string saved_;
};

TEST_F(PresetStoreTest, NumbersIgnoreTheProcessLocale) {
  // Must come before the locale changes, so that it saves the old one. It restores that on each
  // way out, the skip included, and later tests in the process are not affected.
  const LocaleGuard guard;
  // setlocale() returns null and changes nothing when the locale is not installed.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  PanelPreset preset = samplePreset("Komma");
  preset.frequency = 1234.5;
  preset.amplitude = 0.25;
  PresetStore presets = store();
  ASSERT_TRUE(presets.save(1, preset));
  const std::string file = readText(filePath_);
  EXPECT_NE(file.find("\nFrequency=1234.5\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nAmplitude=0.25\n"), std::string::npos) << file;
  EXPECT_EQ(presets.slot(1), preset);

  // This is the reading half, still under the comma locale. A parser that followed the locale
  // would stop at the point and give 0 in place of 0.75.
  writeText(filePath_, withLine(triangleSection(2), "Frequency", "Frequency=0.75"));
  const std::optional<PanelPreset> typed = presets.slot(2);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->frequency, 0.75);
}

TEST_F(PresetStoreTest, ReadsAFileWrittenByHand) {
  // Collects the freedoms a reader must grant to typed files: a byte-order mark, CR LF, any case
  // of section and key names, blanks around names and values, a comment after the header, "$" and
  // "0x" before whole numbers, exponents in doubles, and unknown keys.
  writeText(filePath_,
            "\xEF\xBB\xBF; presets typed in an editor\r\n"
            "[ preset7 ]  ; the seventh\r\n"
            "  name =  My sweep \r\n"
            "WAVEFORM=6\r\n"
            "Range=$8\r\n"
            "Frequency=2.50e2\r\n"
            "Amplitude=\t7.25\r\n"
            "Offset=0x7F\r\n"
            "SweepStart=1%2C5\r\n"
            "SweepStop=%20 10 %20\r\n"
            "# the time in seconds\r\n"
            "SweepTime=2\r\n"
            "Logarithmic=1\r\n"
            "LibraryFile=%c3%a4 %25.lib\r\n"
            "Comment=an entry the program does not know\r\n");
  PanelPreset expected;
  expected.name = "My sweep";
  expected.waveform = 6;
  // Comes from "$8".
  expected.rangeCode = 8;
  expected.frequency = 250;
  expected.amplitude = 7.25;
  // 0x7F is 7 * 16 + 15 = 127.
  expected.offsetCode = 127;
  expected.sweepStart = "1,5";
  // Blanks are trimmed before the escapes are decoded. In "%20 10 %20" the plain blanks stand
  // inside the escapes and survive, which makes two blanks on either side of 10.
  expected.sweepStop = "  10  ";
  expected.sweepTime = "2";
  expected.logarithmic = true;
  // The escapes use lower-case hex digits here: %c3%a4 gives the bytes C3 A4, and %25 a percent
  // sign.
  expected.libraryFile = "\xC3\xA4 %.lib";
  const auto all = store().load();
  EXPECT_EQ(filledSlots(all), (std::vector<int>{7}));
  EXPECT_EQ(all[6], expected);
}

TEST_F(PresetStoreTest, ReadsTheFileAfreshEachTime) {
  PresetStore presets = store();
  ASSERT_TRUE(presets.save(3, samplePreset("mine")));
  // The file changes behind the back of a store that has just saved this slot. A remembered copy
  // would still give "mine", and after the removal below it would still fill the slot.
  writeText(filePath_, validSection(3, "changed elsewhere"));
  ASSERT_TRUE(presets.slot(3).has_value());
  EXPECT_EQ(presets.slot(3)->name, "changed elsewhere");
  fs::remove(filePath_);
  EXPECT_EQ(presets.slot(3), std::nullopt);
}

// ---- Other slots and other bytes stay ----

TEST_F(PresetStoreTest, SaveAndClearLeaveTheOtherSlotsAsTheyWere) {
  PresetStore presets = store();
  std::array<PanelPreset, PresetStore::kSlots> stored;
  for (int number = 1; number <= PresetStore::kSlots; ++number) {
    stored[number - 1] = samplePreset("slot " + std::to_string(number));
    // Sevenths have no finite binary or decimal form, slot 7's exact 1 aside, so a neighbour that
    // lost digits when the file was rewritten would fail the bitwise check.
    stored[number - 1].frequency = number / 7.0;
    ASSERT_TRUE(presets.save(number, stored[number - 1]));
  }
  const PanelPreset replacement = samplePreset("replacement");
  ASSERT_TRUE(presets.save(5, replacement));
  auto all = presets.load();
  for (int index = 0; index < PresetStore::kSlots; ++index) {
    ASSERT_TRUE(all[index].has_value()) << index + 1;
    // Index 4 is slot 5, the one just replaced.
    EXPECT_TRUE(identical(*all[index], index == 4 ? replacement : stored[index])) << index + 1;
  }
  // Takes out one section from the middle of the file and then the first one, so that sections on
  // both sides of a gap are checked.
  ASSERT_TRUE(presets.clear(5));
  ASSERT_TRUE(presets.clear(1));
  all = presets.load();
  EXPECT_EQ(filledSlots(all), (std::vector<int>{2, 3, 4, 6, 7, 8, 9}));
  for (const int number : {2, 3, 4, 6, 7, 8, 9}) {
    EXPECT_TRUE(identical(*all[number - 1], stored[number - 1])) << number;
  }
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

// before and after are complete file contents, compared byte for byte, so a case states what has
// to stay as well as what changes.
struct PresetLayoutCase {
  const char* situation;
  std::string before;
  int number;
  bool save;  // saves trianglePreset() into slot number, or clears it
  std::string after;
};

// Lets gtest name the situation in its output; it would otherwise show the raw bytes of the
// struct.
void PrintTo(const PresetLayoutCase& c, std::ostream* out) {
  *out << c.situation;
}

class PresetLayout : public PresetStoreTest,
                     public testing::WithParamInterface<PresetLayoutCase> {};

TEST_P(PresetLayout, OnlyTheSlotsSectionChanges) {
  const PresetLayoutCase& c = GetParam();
  writeText(filePath_, c.before);
  PresetStore presets = store();
  // save() and clear() return the same result type, so one assertion serves both kinds of case.
  // Clearing a slot that is already empty counts as success.
  ASSERT_TRUE(c.save ? presets.save(c.number, trianglePreset()) : presets.clear(c.number));
  EXPECT_EQ(readText(filePath_), c.after);
  // Checks that the bytes written are also readable: the slot holds the triangle again after a
  // save and nothing after a clear.
  EXPECT_EQ(presets.slot(c.number), c.save ? std::optional(trianglePreset()) : std::nullopt);
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

// Neighbours for the layout cases. Their names differ from "Triangle", so a mix-up with the
// section under test would show in the bytes.
const std::string kSlot1 = validSection(1, "one");
const std::string kSlot5 = validSection(5, "five");

// A new section goes to the end with two blank lines before it, or none when the file already ends
// with two. If the last line is open, it is ended first: a final NUL becomes "\0\n\n\n". A
// replaced section keeps the comments and blank lines after its last key; a removed one takes its
// following blank lines along. So in the repeated case the first block keeps its single blank
// line, while the second goes with both of its own. Line ends follow the file, and a line end
// absent at the end stays absent.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetLayout,
    testing::Values(
        PresetLayoutCase{"first slot in an empty file", "", 3, true, triangleSection(3)},
        PresetLayoutCase{"new slot after the others", kSlot1 + kSlot5, 3, true,
                         kSlot1 + kSlot5 + "\n\n" + triangleSection(3)},
        PresetLayoutCase{"slot replaced where it stands",
                         "; my presets\n" + kSlot1 + "[Preset3]\nName=old\nWaveform=2\n" + kSlot5,
                         3, true, "; my presets\n" + kSlot1 + triangleSection(3) + kSlot5},
        PresetLayoutCase{"comments and blank lines after the section stay",
                         kSlot1 + "[Preset3]\nName=old\n; before five\n\n" + kSlot5, 3, true,
                         kSlot1 + triangleSection(3) + "; before five\n\n" + kSlot5},
        PresetLayoutCase{
            "other programs' sections and unknown keys stay",
            "[Other]\nX = 1\n" + kSlot1 + "Colour=red\n[Preset3]\nName=x\n[Later]\nY=2\n", 3, true,
            "[Other]\nX = 1\n" + kSlot1 + "Colour=red\n" + triangleSection(3) + "[Later]\nY=2\n"},
        PresetLayoutCase{"section name in another case", "[preset3]\nname=x\n", 3, true,
                         triangleSection(3)},
        PresetLayoutCase{"repeated section: the first is replaced, the others go",
                         "[Preset3]\nName=a\n\n" + kSlot1 + "[Preset3]\nName=b\n\n\n" + kSlot5, 3,
                         true, triangleSection(3) + "\n" + kSlot1 + kSlot5},
        PresetLayoutCase{"damaged slot replaced", "[Preset3]\nFrequency=abc\n[broken\nName=\n", 3,
                         true, triangleSection(3)},
        PresetLayoutCase{"CR LF line ends", triangleSection(1, "\r\n"), 3, true,
                         triangleSection(1, "\r\n") + "\r\n\r\n" + triangleSection(3, "\r\n")},
        PresetLayoutCase{"CR LF file, slot replaced", "[Preset3]\r\nName=x\r\n[Other]\r\nA=1\r\n",
                         3, true, triangleSection(3, "\r\n") + "[Other]\r\nA=1\r\n"},
        PresetLayoutCase{"byte-order mark stays", "\xEF\xBB\xBF[Preset3]\nName=x\n", 3, true,
                         "\xEF\xBB\xBF" + triangleSection(3)},
        PresetLayoutCase{"no line end at the end", "[Preset3]\nName=x", 3, true,
                         triangleSection(3).substr(0, triangleSection(3).size() - 1)},
        PresetLayoutCase{"NUL bytes elsewhere stay", "[Other]\nA=1\0b\n"s + kSlot1 + "\0"s, 3, true,
                         "[Other]\nA=1\0b\n"s + kSlot1 + "\0\n\n\n"s + triangleSection(3)},
        PresetLayoutCase{"cleared between others, with the blank lines after it",
                         kSlot1 + "\n\n" + triangleSection(3) + "\n\n" + kSlot5, 3, false,
                         kSlot1 + "\n\n" + kSlot5},
        PresetLayoutCase{"cleared at the end", kSlot1 + "\n\n" + triangleSection(3), 3, false,
                         kSlot1 + "\n\n"},
        PresetLayoutCase{"cleared slot saved again", kSlot1 + "\n\n", 3, true,
                         kSlot1 + "\n\n" + triangleSection(3)},
        PresetLayoutCase{"every block of a repeated section cleared",
                         "[Preset3]\nName=a\n" + kSlot1 + "[preset3]\nName=b\n; kept\n", 3, false,
                         kSlot1 + "; kept\n"},
        PresetLayoutCase{"clearing an empty slot changes nothing", kSlot1 + "; end\n", 3, false,
                         kSlot1 + "; end\n"},
        PresetLayoutCase{"clearing the only slot leaves an empty file", triangleSection(3), 3,
                         false, ""}));

// ---- Damaged files ----

struct DamagedCase {
  const char* situation;
  std::string text;
  // Slot numbers in ascending order, as filledSlots() gives them.
  std::vector<int> filled;
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
  *out << c.situation;
}

class PresetDamagedFile : public PresetStoreTest,
                          public testing::WithParamInterface<DamagedCase> {};

// Damage must cost its own slot and no other, which is why most cases keep sound sections before
// and after it.
TEST_P(PresetDamagedFile, OnlyTheDamagedSlotsAreEmpty) {
  writeText(filePath_, GetParam().text);
  EXPECT_EQ(filledSlots(store().load()), GetParam().filled);
}

// Slots 1, 2 and 3 with slot 2 changed by `change`.
std::string threeSlots(const std::function<std::string(std::string)>& change) {
  // The damaged section stands in the middle, so harm that spreads to the section before or after
  // it shows up as a slot absent from the list.
  return validSection(1, "one") + change(validSection(2, "two")) + validSection(3, "three");
}

// Slots 1 to 3 with the line of key in slot 2 replaced.
std::string slot2With(const std::string& key, const std::string& line) {
  // The line may be empty to drop the key, or hold a line feed to give the key twice.
  return threeSlots([&](std::string section) { return withLine(section, key, line); });
}

const std::vector<int> kAllThree = {1, 2, 3};
const std::vector<int> kWithout2 = {1, 3};

// One unusable key empties the whole slot; no default is put in its place. For a repeated key the
// last value decides: 300 then 1 is accepted, 1 then 300 is not. Slot numbers are matched as
// written: replacing the character at index 7 of "[Preset1]" gives "[Preset01]", which is not slot
// 1. In the bracket case, substr(9) skips the nine characters of "[Preset2]", and slot 1 must stay
// filled although slot 2's lines now follow its own.
INSTANTIATE_TEST_SUITE_P(
    Contents, PresetDamagedFile,
    testing::Values(
        DamagedCase{"nothing damaged", slot2With("Name", "Name=two"), kAllThree},
        DamagedCase{"decimal comma", slot2With("Frequency", "Frequency=12,5"), kWithout2},
        DamagedCase{"frequency no number", slot2With("Frequency", "Frequency=abc"), kWithout2},
        DamagedCase{"frequency empty", slot2With("Frequency", "Frequency="), kWithout2},
        DamagedCase{"frequency with a plus", slot2With("Frequency", "Frequency=+5"), kWithout2},
        DamagedCase{"frequency in hexadecimal", slot2With("Frequency", "Frequency=0x10"),
                    kWithout2},
        DamagedCase{"frequency infinite", slot2With("Frequency", "Frequency=inf"), kWithout2},
        DamagedCase{"frequency past double", slot2With("Frequency", "Frequency=1e999"), kWithout2},
        DamagedCase{"amplitude not a number", slot2With("Amplitude", "Amplitude=nan"), kWithout2},
        DamagedCase{"waveform unknown", slot2With("Waveform", "Waveform=4"), kWithout2},
        DamagedCase{"waveform no number", slot2With("Waveform", "Waveform=sine"), kWithout2},
        DamagedCase{"range 0", slot2With("Range", "Range=0"), kWithout2},
        DamagedCase{"range 9", slot2With("Range", "Range=9"), kWithout2},
        DamagedCase{"offset 256", slot2With("Offset", "Offset=256"), kWithout2},
        DamagedCase{"offset -1", slot2With("Offset", "Offset=-1"), kWithout2},
        DamagedCase{"offset past int", slot2With("Offset", "Offset=99999999999"), kWithout2},
        DamagedCase{"logarithmic 2", slot2With("Logarithmic", "Logarithmic=2"), kWithout2},
        DamagedCase{"logarithmic yes", slot2With("Logarithmic", "Logarithmic=yes"), kWithout2},
        DamagedCase{"percent sign alone", slot2With("Name", "Name=100%"), kWithout2},
        DamagedCase{"percent sign with one digit", slot2With("Name", "Name=%4"), kWithout2},
        DamagedCase{"percent sign without hex digits", slot2With("LibraryFile", "LibraryFile=%G0"),
                    kWithout2},
        DamagedCase{"key missing", slot2With("SweepTime", ""), kWithout2},
        DamagedCase{"key without its equals sign", slot2With("Amplitude", "Amplitude 8"),
                    kWithout2},
        DamagedCase{"later bad value of a repeated key",
                    slot2With("Offset", "Offset=1\nOffset=300"), kWithout2},
        DamagedCase{"later good value of a repeated key",
                    slot2With("Offset", "Offset=300\nOffset=1"), kAllThree},
        DamagedCase{"file cut short in slot 3",
                    validSection(1, "one") + validSection(2, "two") + "[Preset3]\nName=th",
                    (std::vector<int>{1, 2})},
        DamagedCase{"section line without its bracket",
                    threeSlots([](std::string s) { return "[Preset2\n" + s.substr(9); }),
                    kWithout2},
        DamagedCase{"line without a bracket inside a section",
                    slot2With("Range", "Range=7\n[broken"), kAllThree},
        DamagedCase{"NUL byte inside a name", slot2With("Name", "Name=tw\0o"s), kAllThree},
        DamagedCase{"binary garbage before the sections",
                    "\xFF\xFE\x01\x02\x80\n\0\0\x7F\n"s + slot2With("Name", "Name=two"), kAllThree},
        DamagedCase{"numbers past the slots",
                    validSection(0, "zero") + validSection(10, "ten") + validSection(2, "two") +
                        validSection(1, "x").replace(7, 1, "01"),
                    (std::vector<int>{2})},
        DamagedCase{"empty file", "", {}}, DamagedCase{"byte-order mark alone", "\xEF\xBB\xBF", {}},
        DamagedCase{"no INI at all", "just some words\n", {}}));

// read() names the slots that load() leaves empty for damage, and why, for the user to be told.
TEST_F(PresetStoreTest, ReadSaysWhichSlotsCannotBeReadAndWhy) {
  struct Case {
    const char* situation;
    std::string text;
    std::string problem;  // after the path and ": "; empty for none
    // Numbers of the slots whose section is there but unusable. Slots without a section are not
    // listed.
    std::vector<int> unreadable;
  };
  // One cause is given for a slot, the first in the order of the keys: "Name=th" alone lacks ten
  // keys, yet only Waveform is named. Several slots are joined by "; ", and a section numbered
  // past the slots, such as Preset10, is not reported.
  const Case cases[] = {
      {"nothing damaged", slot2With("Name", "Name=two"), "", {}},
      {"a value that is no number",
       slot2With("Frequency", "Frequency=abc"),
       "preset 2 cannot be read (its Frequency cannot be read)",
       {2}},
      {"a key missing",
       slot2With("SweepTime", ""),
       "preset 2 cannot be read (it has no SweepTime)",
       {2}},
      {"a value out of range",
       slot2With("Range", "Range=9"),
       "preset 2 cannot be read (range code 9 is outside 1 to 8)",
       {2}},
      {"a section with nothing in it",
       validSection(1, "one") + "[Preset7]\n",
       "preset 7 cannot be read (it has no Name)",
       {7}},
      {"two damaged slots",
       threeSlots([](std::string section) { return withLine(section, "Offset", "Offset=-1"); }) +
           "[Preset4]\nName=th",
       "preset 2 cannot be read (offset code -1 is outside 0 to 255); preset 4 cannot be read "
       "(it has no Waveform)",
       {2, 4}},
      {"other sections are not presets", "[Other]\nA=1\n[Preset10]\nName=x\n", "", {}},
  };
  for (const Case& c : cases) {
    writeText(filePath_, c.text);
    const PresetStore::Contents contents = store().read();
    // The path stands once in front of the whole message, not once for each slot, and is left out
    // when there is no problem.
    EXPECT_EQ(contents.problem, c.problem.empty() ? "" : filePath_.string() + ": " + c.problem)
        << c.situation;
    EXPECT_EQ(contents.unreadable, c.unreadable) << c.situation;
    // read() and load() must agree on which slots are filled, or the user would be told about the
    // wrong ones.
    EXPECT_EQ(filledSlots(contents.presets), filledSlots(store().load())) << c.situation;
  }
}

TEST_F(PresetStoreTest, ReadSaysWhyAFileCannotBeReadAtAll) {
  // A plain open of a FIFO for reading waits until a writer comes, and none comes here, so read()
  // has to turn the path down without waiting.
  ASSERT_EQ(::mkfifo(filePath_.c_str(), 0600), 0) << std::strerror(errno);
  const Deadline deadline("presets file that is a FIFO");
  const PresetStore::Contents contents = store().read();
  EXPECT_EQ(filledSlots(contents.presets), std::vector<int>{});
  // rfind() with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(contents.problem.rfind("cannot read " + filePath_.string() + ": ", 0), 0u)
      << contents.problem;
  EXPECT_NE(contents.problem.find("Not a regular file"), std::string::npos) << contents.problem;
}

TEST_F(PresetStoreTest, AMissingFileHasNoProblem) {
  // Having no file is the ordinary state before the first save, so the user is told nothing,
  // unlike with the FIFO above.
  const PresetStore::Contents contents = store().read();
  EXPECT_EQ(contents.problem, "");
  EXPECT_EQ(filledSlots(contents.presets), std::vector<int>{});
}

// ---- Slot numbers and values that cannot be stored ----

TEST_F(PresetStoreTest, SlotNumbersOutsideOneToNineAreRefused) {
  const std::string old = validSection(1, "one");
  writeText(filePath_, old);
  PresetStore presets = store();
  // Besides the direct neighbours of the range, the extremes of int are tried: taking 1 from
  // INT_MIN to get an index would overflow, so the range must be checked first.
  for (const int number : {0, -1, 10, INT_MIN, INT_MAX}) {
    EXPECT_EQ(presets.slot(number), std::nullopt) << number;
    const Result<void> saved = presets.save(number, samplePreset("x"));
    ASSERT_FALSE(saved) << number;
    EXPECT_NE(saved.reason().find("no preset slot " + std::to_string(number)), std::string::npos)
        << saved.reason();
    const Result<void> cleared = presets.clear(number);
    ASSERT_FALSE(cleared) << number;
    // Both calls give the same words, without naming the action.
    EXPECT_EQ(cleared.reason(), saved.reason());
  }
  EXPECT_EQ(readText(filePath_), old);
  // The number is turned down before a lock file is created, so the folder holds only the file
  // written above.
  EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{"FGX01-presets.ini"})) << "not locked";
}

TEST_F(PresetStoreTest, ValuesThatWouldNotReadBackAreRefused) {
  struct Case {
    // The start of the reason that follows "cannot save preset 4: ". The first case spells out the
    // full list of waveforms; the next three stop short of it.
    const char* reason;
    std::function<void(PanelPreset&)> change;
  };
  const Case cases[] = {
      {"waveform 4 is none of 0, 1, 2, 3, 6 and 7", [](PanelPreset& p) { p.waveform = 4; }},
      {"waveform 5 is none of", [](PanelPreset& p) { p.waveform = 5; }},
      {"waveform 8 is none of", [](PanelPreset& p) { p.waveform = 8; }},
      {"waveform -1 is none of", [](PanelPreset& p) { p.waveform = -1; }},
      {"range code 0 is outside 1 to 8", [](PanelPreset& p) { p.rangeCode = 0; }},
      {"range code 9 is outside 1 to 8", [](PanelPreset& p) { p.rangeCode = 9; }},
      {"offset code -1 is outside 0 to 255", [](PanelPreset& p) { p.offsetCode = -1; }},
      {"offset code 256 is outside 0 to 255", [](PanelPreset& p) { p.offsetCode = 256; }},
      {"the frequency is no finite number",
       [](PanelPreset& p) { p.frequency = std::numeric_limits<double>::quiet_NaN(); }},
      {"the frequency is no finite number",
       [](PanelPreset& p) { p.frequency = std::numeric_limits<double>::infinity(); }},
      {"the amplitude is no finite number",
       [](PanelPreset& p) { p.amplitude = -std::numeric_limits<double>::infinity(); }},
  };
  const std::string old = validSection(4, "four");
  writeText(filePath_, old);
  PresetStore presets = store();
  for (const Case& c : cases) {
    // Starts from a preset that can be saved and spoils one field, so the refusal can come only
    // from that field.
    PanelPreset preset = samplePreset("refused");
    c.change(preset);
    const Result<void> saved = presets.save(4, preset);
    ASSERT_FALSE(saved) << c.reason;
    EXPECT_EQ(saved.reason().rfind("cannot save preset 4: "s + c.reason, 0), 0u) << saved.reason();
  }
  // Slot 4 was filled before, so this also shows that a refused save does not clear the slot it
  // was meant for.
  EXPECT_EQ(readText(filePath_), old);
}

TEST_F(PresetStoreTest, PresetsBeyondTheSizeLimitAreNotWritten) {
  const std::string old = validSection(1, "one");
  writeText(filePath_, old);
  // The name alone is as long as the limit, so the header and the other keys push the file over
  // it.
  const Result<void> saved =
      store().save(2, samplePreset(std::string(PresetStore::kFileByteLimit, 'n')));
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.reason().find("more than 16 MiB"), std::string::npos) << saved.reason();
  EXPECT_EQ(readText(filePath_), old);
  // Here the lock file is there, unlike after a wrong slot number: the size is known only once the
  // new contents are put together under the lock.
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

// ---- Missing, unusable and unwritable files ----

TEST_F(PresetStoreTest, MissingFileHoldsNoPresetsAndClearingCreatesNone) {
  PresetStore presets = store();
  EXPECT_EQ(filledSlots(presets.load()), std::vector<int>{});
  EXPECT_EQ(presets.slot(1), std::nullopt);
  // Clearing where there is no file succeeds, and the check below shows that it leaves no lock
  // file behind either.
  EXPECT_TRUE(presets.clear(1));
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(PresetStoreTest, MissingFolderHoldsNoPresetsAndSavingFails) {
  // The store does not create folders: the save fails with the system's "no such file" text, and
  // nothing new appears in the scratch folder.
  PresetStore presets((folder_ / "missing" / "FGX01-presets.ini").string());
  EXPECT_EQ(filledSlots(presets.load()), std::vector<int>{});
  const Result<void> saved = presets.save(1, samplePreset("x"));
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.reason().find(std::strerror(ENOENT)), std::string::npos) << saved.reason();
  EXPECT_TRUE(namesIn(folder_).empty());
}

TEST_F(PresetStoreTest, FifoIsNeitherWaitedOnNorReplaced) {
  ASSERT_EQ(::mkfifo(filePath_.c_str(), 0600), 0) << std::strerror(errno);
  {
    // The block ends the deadline before the checks that follow, so it covers just the calls that
    // could hang on the FIFO.
    const Deadline deadline("presets file that is a FIFO");
    PresetStore presets = store();
    EXPECT_EQ(filledSlots(presets.load()), std::vector<int>{});
    const Result<void> saved = presets.save(1, samplePreset("x"));
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.reason().find("Not a regular file"), std::string::npos) << saved.reason();
  }
  EXPECT_TRUE(fs::is_fifo(filePath_));
  // The lock file is made before the presets file is looked at, so it is there even though the
  // save failed.
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

TEST_F(PresetStoreTest, FileLargerThanTheLimitIsNeitherReadNorReplaced) {
  const std::string start = validSection(1, "one");
  writeText(filePath_, start);
  // Growing the file fills it with zero bytes. One byte over the limit is enough, and the valid
  // section at the start must not be read on its own.
  fs::resize_file(filePath_, PresetStore::kFileByteLimit + 1);
  PresetStore presets = store();
  EXPECT_EQ(filledSlots(presets.load()), std::vector<int>{});
  const Result<void> saved = presets.save(2, samplePreset("x"));
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.reason().find("File larger than 16 MiB"), std::string::npos) << saved.reason();
  EXPECT_EQ(fs::file_size(filePath_), PresetStore::kFileByteLimit + 1);
  EXPECT_EQ(readText(filePath_).substr(0, start.size()), start);
}

TEST_F(PresetStoreTest, FileUpToTheLimitIsRead) {
  writeText(filePath_, validSection(1, "one"));
  // Exactly the limit is still allowed. The section ends with a line feed, so the zero bytes form
  // a line of their own and do not touch slot 1.
  fs::resize_file(filePath_, PresetStore::kFileByteLimit);
  EXPECT_EQ(filledSlots(store().load()), std::vector<int>{1});
}

struct UnwritableCase {
  const char* situation;
  fs::perms folderPermissions;
  fs::perms filePermissions;
  std::vector<std::string> namesAfter;  // a read-only folder takes no lock file either
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
  *out << c.situation;
}

class PresetUnwritable : public PresetStoreTest,
                         public testing::WithParamInterface<UnwritableCase> {};

TEST_P(PresetUnwritable, SaveFailsWithAReasonAndTheFileStays) {
  const std::string old = validSection(1, "one");
  writeText(filePath_, old);
  // The fixture's files belong to the user who runs the test, so the owner bits are the ones that
  // count.
  fs::permissions(filePath_, GetParam().filePermissions);
  fs::permissions(folder_, GetParam().folderPermissions);
  const std::string path = filePath_.string();
  // Root passes over permission bits, so as root the writes would succeed and prove nothing. The
  // lambda gives back one bool for everything it checks, and takes a copy of the path.
  EXPECT_TRUE(checkedWithoutRoot(folder_, [path] {
    PresetStore presets(path);
    const Result<void> saved = presets.save(2, samplePreset("x"));
    const Result<void> cleared = presets.clear(1);
    const std::string denied = std::strerror(EACCES);
    // Accepts a failure whose reason starts with the action and the path and ends with the
    // system's text. The length is compared before the subtraction, which would wrap around for a
    // shorter reason.
    const auto failedFor = [&](const Result<void>& result, const std::string& action) {
      const std::string& reason = result.reason();
      return !result && reason.rfind("cannot " + action + " in " + path + ": ", 0) == 0 &&
             reason.size() > denied.size() &&
             reason.substr(reason.size() - denied.size()) == denied;
    };
    return failedFor(saved, "save preset 2") && failedFor(cleared, "clear preset 1") &&
           presets.slot(1).has_value();
  })) << "both writes must fail with the system's reason, the reads go on";
  // The owner's rights must come back before the checks, and so that the files in the folder can
  // be removed afterwards.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), GetParam().namesAfter);
}

// In the second case the folder is writable, so the system would allow a rename over the read-only
// file. The save must respect the file's own permission and still fail; only the lock file is
// added.
INSTANTIATE_TEST_SUITE_P(
    Permissions, PresetUnwritable,
    testing::Values(UnwritableCase{"read-only folder",
                                   fs::perms::owner_read | fs::perms::owner_exec,
                                   fs::perms::owner_read | fs::perms::owner_write,
                                   {"FGX01-presets.ini"}},
                    UnwritableCase{"read-only file", fs::perms::owner_all, fs::perms::owner_read,
                                   kFileAndLock}));

TEST_F(PresetStoreTest, FailedWriteKeepsTheOldFileLeavesNoTemporaryFileAndIsReported) {
  const std::string old = validSection(1, "one");
  writeText(filePath_, old);
  PresetStore presets = store();
  // Has to exist before the save, or the report would not be recorded.
  const RecordedReports recorded;
  // Declared outside the block so that the result outlives the size limit, which should apply to
  // the save alone.
  Result<void> saved;
  {
    // The old file just fits, while a file with a second section does not, so the write fails part
    // of the way through.
    const FileSizeLimit limit(old.size());
    saved = presets.save(2, samplePreset("two"));
  }
  ASSERT_FALSE(saved);
  // Only the start of the temporary file's name is checked, because a process id and a counter
  // follow ".tmp".
  EXPECT_NE(saved.reason().find("cannot write " + filePath_.string() + ".tmp"), std::string::npos)
      << saved.reason();
  EXPECT_NE(saved.reason().find(std::strerror(EFBIG)), std::string::npos) << saved.reason();
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
  // One failure makes one report, with the same words the caller gets.
  ASSERT_EQ(recorded.reports().size(), 1u);
  EXPECT_EQ(recorded.reports()[0].area, DiagnosticArea::Settings);
  EXPECT_EQ(recorded.reports()[0].what, saved.reason());
}

// ---- Links, leftovers and other writers ----

TEST_F(PresetStoreTest, LinkIsWrittenThroughToItsTarget) {
  fs::create_directory(folder_ / "dotfiles");
  const fs::path target = folder_ / "dotfiles" / "presets.ini";
  writeText(target, validSection(1, "one"));
  // A relative link is resolved from the folder it stands in, so it leads to the target made
  // above.
  fs::create_symlink("dotfiles/presets.ini", filePath_);
  ASSERT_TRUE(store().save(3, trianglePreset()));
  // A rename onto the link's own path would have put a plain file in its place and left the target
  // with the old presets.
  EXPECT_TRUE(fs::is_symlink(filePath_));
  EXPECT_EQ(readText(target), validSection(1, "one") + "\n\n" + triangleSection(3));
  // With the lock at the target, saves through the link and saves through the target's own path
  // wait for each other.
  EXPECT_EQ(namesIn(folder_ / "dotfiles"),
            (std::vector<std::string>{"presets.ini", "presets.ini.lock"}))
      << "locked beside the target";
}

TEST_F(PresetStoreTest, TemporaryFilesOfKilledWritesAreRemoved) {
  // No process has an id this large; process 1 always runs.
  writeText(folder_ / "FGX01-presets.ini.tmp999999999-0", "partial");
  writeText(folder_ / "FGX01-presets.ini.tmp1-0", "partial");
  // The number after ".tmp" is the id of the process that wrote the file. The file of an id that
  // no longer runs is removed, while that of process 1 stays, as its write could still be going
  // on.
  ASSERT_TRUE(store().save(1, samplePreset("one")));
  EXPECT_EQ(namesIn(folder_),
            (std::vector<std::string>{"FGX01-presets.ini", "FGX01-presets.ini.lock",
                                      "FGX01-presets.ini.tmp1-0"}));
}

// Runs body in a child process; its exit status is 0 when body returned true.
pid_t inChild(const std::function<bool()>& body) {
  // The child leaves through _exit() so that it neither goes on with the remaining tests nor
  // flushes output buffered by the parent a second time. A failed fork gives -1, which
  // exitStatusOf() reports as failure.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  return child;
}

// Gives -1 when there was no child, waiting failed, or a signal ended it; otherwise the child's
// exit status. It also collects the child, so it can be called once for each.
int exitStatusOf(pid_t child) {
  int status = 0;
  // The test for a negative id must come first, because waitpid() with -1 waits for any child.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PresetStoreTest, SavesOfTwoProcessesAtOnceAreAllKept) {
  constexpr int kRounds = 100;
  const std::string path = filePath_.string();
  // Each process saves its own slot over and over and reads it back at once: a save of the other
  // process made from a file read before this one's rename would bring the older preset back.
  const auto saveAndCheck = [path](int number) {
    // Captures by value, since the returned function outlives the call that made it.
    return [path, number] {
      PresetStore presets(path);
      for (int round = 0; round < kRounds; ++round) {
        PanelPreset preset;
        preset.name = std::to_string(round);
        if (!presets.save(number, preset)) return false;
        // No other process writes this slot, so a name from another round can only mean that the
        // other process wrote old contents back.
        const std::optional<PanelPreset> stored = presets.slot(number);
        if (!stored || stored->name != preset.name) return false;
      }
      return true;
    };
  };
  // Both children are started before either is waited for, so that their saves overlap.
  const pid_t first = inChild(saveAndCheck(3));
  const pid_t second = inChild(saveAndCheck(6));
  {
    const Deadline deadline("two processes saving presets", std::chrono::seconds(60));
    EXPECT_EQ(exitStatusOf(first), 0);
    EXPECT_EQ(exitStatusOf(second), 0);
  }
  const auto all = store().load();
  ASSERT_EQ(filledSlots(all), (std::vector<int>{3, 6}));
  // The rounds count from 0, so the last name is "99" for 100 rounds.
  EXPECT_EQ(all[2]->name, std::to_string(kRounds - 1));
  EXPECT_EQ(all[5]->name, std::to_string(kRounds - 1));
  EXPECT_EQ(namesIn(folder_), kFileAndLock);
}

TEST_F(PresetStoreTest, SaveGivesUpWhenAnotherSaveHoldsTheLockTooLong) {
  const std::string old = validSection(1, "one");
  writeText(filePath_, old);
  const std::string lockPath = filePath_.string() + PresetStore::kLockSuffix;
  // Despite its name, folder is the descriptor of the lock file, which is created here if it is
  // not there yet.
  const int folder = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(folder, 0) << std::strerror(errno);
  // An flock lock belongs to the open file, not to the process. The store opens the lock file
  // itself and so is kept out even within the same process; no child is needed.
  ASSERT_EQ(::flock(folder, LOCK_EX), 0) << std::strerror(errno);
  PresetStore presets = store();
  const auto start = std::chrono::steady_clock::now();
  const Result<void> saved = presets.save(2, samplePreset("two"));
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(folder);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.reason().find("another program has been saving presets to "), std::string::npos)
      << saved.reason();
  // The store must wait its full time before giving up, so that a short save elsewhere does not
  // make this one fail.
  EXPECT_GE(waited, std::chrono::milliseconds(PresetStore::kLockWaitMilliseconds));
  EXPECT_EQ(readText(filePath_), old);
  EXPECT_EQ(presets.slot(1)->name, "one");
  // Closing the descriptor released the lock. The lock file is still there, which shows that the
  // lock on it counts and not its existence.
  EXPECT_TRUE(presets.save(2, samplePreset("two")));
}

// Another user who can read the folder holds a lock on it and would hold one on the lock file:
// the lock file is the user's own, and saves go on at once.
TEST_F(PresetStoreTest, AnotherUserCannotHoldSaves) {
  if (!canSwitchUser()) GTEST_SKIP() << "needs root to be another user";
  // Others get read and search rights, so that the second user can open the folder and lock it.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(store().save(1, samplePreset("one")));
  // The child writes one byte once it holds its lock, so the save below cannot start too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string folder = folder_.string();
  const std::string lockPath = filePath_.string() + PresetStore::kLockSuffix;
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  // The groups are dropped before the user id, because a process that is no longer root may not
  // change them.
  if (holder == 0) {
    // As the other user: a lock on the folder, and none on the lock file, which does not open.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
        ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
      ::_exit(120);
    }
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The exit codes tell the two failures apart. Leaving also closes the child's end of the pipe,
    // which wakes the parent.
    if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(121);
    const char opened = ::open(lockPath.c_str(), O_RDONLY) >= 0 ? 'y' : 'n';
    // held stays open during the pause that follows, so the folder remains locked until the parent
    // kills this process.
    static_cast<void>(::write(ready[1], &opened, 1));
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char opened = 0;
  // The parent has closed its own write end, so if the child stops early the read returns 0 and
  // fails here instead of blocking.
  ASSERT_EQ(::read(ready[0], &opened, 1), 1) << "the other user's process did not get going";
  ::close(ready[0]);
  EXPECT_EQ(opened, 'n') << "the other user opened the lock file";
  const auto start = std::chrono::steady_clock::now();
  const Result<void> saved = store().save(2, samplePreset("two"));
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(holder, SIGKILL);
  // -1 means that a signal ended the child, so it had not left by itself and still held its lock
  // during the save. The call also collects it.
  EXPECT_EQ(exitStatusOf(holder), -1);
  EXPECT_TRUE(saved) << saved.reason();
  // Half the waiting time separates a save that went straight on from one that waited for the
  // lock.
  EXPECT_LT(waited, std::chrono::milliseconds(PresetStore::kLockWaitMilliseconds / 2));
}

}  // namespace

}  // namespace fgx01
