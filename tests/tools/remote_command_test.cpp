/*
 * Turns command words into slot writes through parseRemoteCommand and checks the numbers, their
 * order and the refusal texts. A parsed command is aimed at one of two targets, Generator or
 * Mailbox, and the same slot number has a different use in each: slot 1 holds the function for a
 * waveform, but the preset number for a preset command. Some tests go on from there:
 * checkWouldTake weighs a parsed command against slot values given by the test, while
 * checkPresetResult and limitVerdict turn a result number back into an outcome. The LibraryLookup
 * tests work on real folders below a scratch folder that goes away with the fixture.
 */
#include "remote_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "../support/scratch_files.h"

namespace fgx01 {

namespace {

using Writes = std::vector<std::pair<std::size_t, std::int32_t>>;

// Keeps the last value written to each slot and drops the order of the writes, so tests that care
// about order look at command.writes itself. Callers read the map with at(), which throws for a
// slot that was not written and so fails the test; a written 0 is thus told apart from a slot left
// alone.
std::map<std::size_t, std::int32_t> slotsOf(const RemoteCommand& command) {
  std::map<std::size_t, std::int32_t> slots;
  for (const auto& [slot, value] : command.writes) slots[slot] = value;
  return slots;
}

// The result is in the plain unit: a multiplier is applied and the unit after it may be left out.
// Case matters, since 250m gives 0.25 while 1M gives 1000000. A comma works as the decimal mark,
// and Vpp is taken where V is asked for.
TEST(ReadQuantity, NumbersMultipliersAndUnits) {
  const std::tuple<const char*, const char*, double> cases[] = {
      {"1k", "Hz", 1000}, {"1kHz", "Hz", 1000},  {"2.5", "V", 2.5},   {"2,5V", "V", 2.5},
      {"-1", "V", -1},    {"250m", "Hz", 0.25},  {"1M", "Hz", 1e6},   {"5Vpp", "V", 5},
      {"10s", "s", 10},   {"100u", "s", 0.0001}, {"1e3", "Hz", 1000}, {".5", "V", 0.5}};
  for (const auto& [text, unit, expected] : cases) {
    const std::optional<double> value = readQuantity(text, unit);
    ASSERT_TRUE(value) << text;
    EXPECT_DOUBLE_EQ(*value, expected) << text;
  }
  // The unit asked for is Hz throughout, so 1kV fails on its unit although its number and
  // multiplier are good. The others lack a number, hold a blank or carry a suffix that is not one
  // multiplier plus the unit.
  for (const char* bad : {"", "k", "1x", "1 k", "abc", "1kk", "Hz", "1kV"}) {
    EXPECT_FALSE(readQuantity(bad, "Hz")) << bad;
  }
}

TEST(ParseRemoteCommand, WaveformsWriteTheirSlotsFunctionLast) {
  const Result<RemoteCommand> sine = parseRemoteCommand({"sine", "1k"});
  ASSERT_TRUE(sine) << sine.reason();
  EXPECT_EQ(sine->target, RemoteCommand::Target::Generator);
  // Slot 1 starts the command, so its write has to come after those of the values it works with.
  // The map from slotsOf cannot show this, hence the look at the last write.
  EXPECT_EQ(sine->writes.back(), (std::pair<std::size_t, std::int32_t>{1, 1}));
  const auto slots = slotsOf(*sine);
  // Values travel as whole thousandths: 1k is 1000 Hz and becomes 1000000.
  EXPECT_EQ(slots.at(2), 1000000);  // millihertz
  EXPECT_EQ(slots.at(3), 5000);     // millivolts, the default amplitude
  EXPECT_EQ(slots.at(4), 0);
  // This is the same write as the "on" command makes, so a waveform command also ends an earlier
  // "off".
  EXPECT_EQ(slots.at(10), 0);

  // The temporary result lives until the end of the full expression and slotsOf returns a map of
  // its own, so nothing here refers to a command that is gone.
  const auto square = slotsOf(*parseRemoteCommand({"square", "2.5kHz", "4", "-1"}));
  EXPECT_EQ(square.at(1), 2);
  EXPECT_EQ(square.at(2), 2500000);
  EXPECT_EQ(square.at(3), 4000);
  EXPECT_EQ(square.at(4), -1000);
  EXPECT_EQ(slotsOf(*parseRemoteCommand({"triangle", "10"})).at(1), 3);
}

TEST(ParseRemoteCommand, SweepLibraryDirectOffOnShowHide) {
  // A sweep puts its start frequency in the ordinary frequency slot 2, its stop in slot 20 and its
  // time in slot 21, again in thousandths: 10k becomes 10000000 and 20 s becomes 20000.
  const auto sweep = slotsOf(*parseRemoteCommand({"sweep", "100", "10k", "20"}));
  EXPECT_EQ(sweep.at(1), 4);
  EXPECT_EQ(sweep.at(2), 100000);
  EXPECT_EQ(sweep.at(20), 10000000);
  EXPECT_EQ(sweep.at(21), 20000);

  const Result<RemoteCommand> libraryCommand = parseRemoteCommand({"library", "saw.lib", "400"});
  ASSERT_TRUE(libraryCommand) << libraryCommand.reason();
  EXPECT_EQ(libraryCommand->libraryFile, "saw.lib");
  const auto library = slotsOf(*libraryCommand);
  EXPECT_EQ(library.at(1), 5);
  // Slot 30 holds the length of the name and its bytes follow from slot 31. The 7 bytes of saw.lib
  // therefore fill slots 31 to 37, from 's' to 'b'.
  EXPECT_EQ(library.at(30), 7);
  EXPECT_EQ(library.at(31), 's');
  EXPECT_EQ(library.at(37), 'b');
  EXPECT_EQ(library.at(2), 400000);

  const auto direct = slotsOf(*parseRemoteCommand({"direct", "50", "2", "0.5"}));
  // Function 0 is a real choice here, so the slot must be written even though its value is zero.
  EXPECT_EQ(direct.at(1), 0);
  EXPECT_EQ(direct.at(2), 50000);

  // Off and on touch slot 10 alone, which leaves the function and its values as they were.
  EXPECT_EQ(parseRemoteCommand({"off"})->writes, (Writes{{10, 223}}));
  EXPECT_EQ(parseRemoteCommand({"on"})->writes, (Writes{{10, 0}}));
  const Result<RemoteCommand> show = parseRemoteCommand({"show"});
  EXPECT_EQ(show->target, RemoteCommand::Target::Mailbox);
  // Show and hide share command number 14 and differ in slot 1, which must be in place before slot
  // 0 carries the command.
  EXPECT_EQ(show->writes, (Writes{{1, 1}, {0, 14}}));
  EXPECT_EQ(parseRemoteCommand({"hide"})->writes, (Writes{{1, 0}, {0, 14}}));
}

// Preset commands go to the mailbox: the name first, the result slot emptied, the command last.
TEST(ParseRemoteCommand, PresetCommandsWriteTheMailbox) {
  const Result<RemoteCommand> save = parseRemoteCommand({"preset", "save", "3", "B\xC3\xBC"});
  ASSERT_TRUE(save) << save.reason();
  EXPECT_EQ(save->target, RemoteCommand::Target::Mailbox);
  EXPECT_EQ(save->kind, RemoteCommand::Kind::Preset);
  EXPECT_EQ(save->preset, 3);
  // The length counts bytes, not characters: the two characters of this name take 3 bytes, so slot
  // 30 is 3 and slots 31 to 33 are filled.
  EXPECT_EQ(save->writes,
            (Writes{{30, 3}, {31, 'B'}, {32, 0xC3}, {33, 0xBC}, {21, 0}, {1, 3}, {0, 15}}));
  // An empty preset name is allowed, unlike an empty library name: the length 0 is sent and no
  // byte slot is written.
  EXPECT_EQ(parseRemoteCommand({"preset", "save", "9", ""})->writes,
            (Writes{{30, 0}, {21, 0}, {1, 9}, {0, 15}}));
  // The longest name gives 73 writes: 1 for the length, 69 for the bytes, and 3 for the result
  // slot, the preset number and the command.
  EXPECT_EQ(parseRemoteCommand({"preset", "save", "1", std::string(69, 'n')})->writes.size(), 73u);
  // Recall and clear carry no name, so slots from 30 on stay untouched.
  EXPECT_EQ(parseRemoteCommand({"preset", "recall", "1"})->writes,
            (Writes{{21, 0}, {1, 1}, {0, 16}}));
  EXPECT_EQ(parseRemoteCommand({"preset", "clear", "7"})->writes,
            (Writes{{21, 0}, {1, 7}, {0, 17}}));
}

TEST(PresetFailure, EachResultOfTheProgramIsSaid) {
  // Result 1 is success. Results 5 and 7 count as failures although the preset was recalled,
  // because the outcome is not what was saved.
  EXPECT_TRUE(checkPresetResult(1, 4));
  const std::pair<std::int32_t, const char*> cases[] = {
      {2, "fgx01 has no preset 4"},
      {3, "preset 4 is empty (or cannot be read); nothing was recalled"},
      {4, "fgx01 could not write its presets file; its log says why"},
      {5, "preset 4 was recalled, but its library waveform file did not load"},
      {6, "fgx01 did not get the preset name whole; nothing was saved"},
      {7,
       "preset 4 was recalled, but the output limits cut its setting (see the program's status "
       "bar)"},
      {77, "fgx01 answered with the unknown result 77"},
  };
  for (const auto& [result, text] : cases) {
    // The whole text must match here, while the tests of refused arguments look for a fragment.
    EXPECT_EQ(checkPresetResult(result, 4).reason(), text) << result;
  }
}

// The limit result of an earlier command may still stand in slot 6. Emptying it before the
// function is written keeps that old result from being taken for the answer to the new command.
TEST(ParseRemoteCommand, WaveformAndDirectCommandsClearTheLimitResultFirst) {
  const std::vector<std::vector<std::string>> levelCommands = {{"sine", "1k"},
                                                               {"sweep", "100", "10k", "20"},
                                                               {"library", "ramp.lib"},
                                                               {"direct", "2k", "3", "0.5"}};
  for (const auto& arguments : levelCommands) {
    const Result<RemoteCommand> command = parseRemoteCommand(arguments);
    ASSERT_TRUE(command) << command.reason();
    const Writes& writes = command->writes;
    const auto cleared =
        std::find(writes.begin(), writes.end(), std::pair<std::size_t, std::int32_t>{6, 0});
    ASSERT_NE(cleared, writes.end()) << arguments[0];
    const auto function = std::find_if(writes.begin(), writes.end(),
                                       [](const auto& write) { return write.first == 1; });
    // Both iterators point into the same vector, so comparing them compares the positions of the
    // two writes.
    EXPECT_LT(cleared, function) << arguments[0]
                                 << ": before the function, which starts the command";
  }
  // These commands set no level, so they leave slot 6 alone. The first element spells out its type
  // because the loop deduces the list's element type from it; a bare {"on"} would give none.
  for (const std::vector<std::string>& other :
       {std::vector<std::string>{"off"}, {"on"}, {"show"}}) {
    EXPECT_EQ(slotsOf(*parseRemoteCommand(other)).count(6), 0u) << other[0];
  }
}

// A cut setting and a refused one get different statuses, 5 and 6. A result with no known meaning,
// such as -3, is passed over in silence with status 0, whereas checkPresetResult reports an
// unknown number as a failure.
TEST(LimitVerdict, WhatTheProgramsOutputLimitsMadeOfTheCommand) {
  const std::tuple<std::int32_t, int, const char*> cases[] = {
      {0, 0, ""},
      {1, 5, "the output limits cut the setting (see the program's status bar)"},
      {2, 6, "refused: the setting lies beyond the output limits (strict)"},
      {-3, 0, ""},
  };
  for (const auto& [result, status, message] : cases) {
    const LimitVerdict verdict = limitVerdict(result);
    EXPECT_EQ(verdict.status, status) << result;
    EXPECT_EQ(verdict.message, message) << result;
  }
}

TEST(ParseRemoteCommand, BadArgumentsAreRefusedWithAReason) {
  // Several cases sit one step past a limit that another test accepts: a library name of 220 bytes
  // against 219, a preset name of 70 against 69. The preset number "+1" is refused although it
  // would read as 1, so the text itself has to be right and not just its value.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "no command"},
      {{"saw"}, "unknown command"},
      {{"sine"}, "takes"},
      {{"sine", "1k", "5", "0", "9"}, "takes"},
      {{"sine", "2M"}, "frequency must lie between"},
      {{"sine", "abc"}, "cannot read the frequency"},
      {{"sine", "1k", "9"}, "amplitude must lie between"},
      {{"sine", "1k", "5", "3"}, "offset must lie between"},
      {{"sweep", "100", "10k"}, "takes"},
      {{"sweep", "0.5", "10k", "10"}, "sweep frequency must lie between"},
      {{"sweep", "100", "10k", "0"}, "sweep time must lie between"},
      {{"library", std::string(220, 'x')}, "has 220 bytes; the block carries 1 to 219"},
      {{"off", "now"}, "takes no values"},
      {{"preset"}, "preset takes save N NAME, recall N or clear N"},
      {{"preset", "load", "1"}, "preset takes save N NAME"},
      {{"preset", "save", "1"}, "preset takes save N NAME"},
      {{"preset", "recall", "1", "x"}, "preset takes save N NAME"},
      {{"preset", "recall", "0"}, "the preset number \"0\" is none of 1 to 9"},
      {{"preset", "clear", "10"}, "the preset number \"10\" is none of 1 to 9"},
      {{"preset", "save", "+1", "x"}, "is none of 1 to 9"},
      {{"preset", "save", "1", std::string(70, 'x')}, "has 70 bytes; the block carries at most 69"},
      {{"preset", "save", "1", "\xFF"}, "not UTF-8"},
  };
  for (const auto& [arguments, reason] : cases) {
    const Result<RemoteCommand> result = parseRemoteCommand(arguments);
    EXPECT_FALSE(result) << reason;
    EXPECT_NE(result.reason().find(reason), std::string::npos) << result.reason();
  }
  EXPECT_TRUE(asksForHelp({"--help"}));
}

TEST(ParseRemoteCommand, LibraryNamesTravelAsTheirBytes) {
  // "säge.lib" and "波形.lib" in UTF-8, and the longest name the block carries.
  const std::string names[] = {"s\xC3\xA4ge.lib", "\xE6\xB3\xA2\xE5\xBD\xA2.lib",
                               std::string(215, 'x') + ".lib", "/tmp/a b/\xF0\x9F\x8E\xB5.lib"};
  for (const std::string& name : names) {
    const Result<RemoteCommand> result = parseRemoteCommand({"library", name});
    ASSERT_TRUE(result) << result.reason();
    const auto slots = slotsOf(*result);
    EXPECT_EQ(slots.at(30), static_cast<std::int32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The bytes are compared as unsigned values. Where char is signed, 0xC3 would otherwise read
      // as -61 and not match the 195 in the slot.
      ASSERT_EQ(slots.at(31 + i), static_cast<unsigned char>(name[i])) << name << " byte " << i;
    }
    // No terminator follows the name; the length in slot 30 alone says where it ends.
    EXPECT_EQ(slots.count(31 + name.size()), 0u);
  }
}

TEST(ParseRemoteCommand, UnsendableLibraryNamesAreRefused) {
  // The name with a NUL inside is built with its length, 7, because a string made from the bare
  // literal would stop after the "a".
  const std::pair<std::string, const char*> cases[] = {
      {"", "is empty"},
      {std::string(220, 'x'), "has 220 bytes"},
      {std::string("a\0b.lib", 7), "NUL byte"},
      {"s\xE4ge.lib", "not UTF-8"},           // Latin-1
      {"\xC0\xAF.lib", "not UTF-8"},          // an overlong "/"
      {"\xED\xA0\x80.lib", "not UTF-8"},      // a surrogate
      {"\xF4\x90\x80\x80.lib", "not UTF-8"},  // above U+10FFFF
      {"s\xC3", "not UTF-8"},                 // cut in the middle of a character
  };
  for (const auto& [name, reason] : cases) {
    const Result<RemoteCommand> result = parseRemoteCommand({"library", name});
    EXPECT_FALSE(result) << reason;
    EXPECT_NE(result.reason().find(reason), std::string::npos) << result.reason();
    // Checking the name alone must give the same words as parsing the whole command, so both ways
    // of asking stay in step.
    EXPECT_EQ(checkLibraryName(name).reason(), result.reason());
  }
}

// Frequencies the program would not set as asked are refused, naming what it would set.
TEST(ParseRemoteCommand, FrequenciesOutOfReachAreRefused) {
  // The frequencies that can be set have gaps. For a sine, 4.999k is accepted and so is 10k, but
  // 7k lies between them and is refused with 10000 Hz named. Direct commands have such gaps too,
  // but their refusal names no substitute. The square wave has a lower ceiling as well: it takes
  // 100k and refuses 200k, while a sine may go to 1M.
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"triangle", "50"}, "would set 100 Hz, not 50 Hz"},
      {{"sine", "700"}, "would set 1000 Hz, not 700 Hz"},
      {{"sine", "7k"}, "would set 10000 Hz, not 7000 Hz"},
      {{"sine", "70k"}, "would set 100000 Hz, not 70000 Hz"},
      {{"sine", "0.7"}, "would set 1 Hz, not 0.7 Hz"},
      {{"sine", "70m"}, "would set 0.5 Hz, not 0.07 Hz"},
      {{"library", "saw.lib", "500"}, "would set 1000 Hz, not 500 Hz"},
      {{"square", "200k"}, "the square wave stops at 100 kHz"},
      {{"direct", "7k", "5", "0"}, "direct cannot set 7000 Hz in any range"},
      {{"direct", "5k", "5", "0"}, "direct cannot set 5000 Hz"},
      {{"direct", "0.07", "5", "0"}, "direct cannot set 0.07 Hz"},
  };
  for (const auto& [arguments, reason] : refused) {
    const Result<RemoteCommand> result = parseRemoteCommand(arguments);
    EXPECT_FALSE(result) << reason;
    EXPECT_NE(result.reason().find(reason), std::string::npos) << result.reason();
  }
  // Many of these lie at the edges of the gaps, such as 4.999k and 10k, or 49.999k and 100k, so a
  // limit that moves slightly shows up here.
  const std::vector<std::string> accepted[] = {{"sine", "1k"},
                                               {"sine", "4.999k"},
                                               {"sine", "10k"},
                                               {"sine", "49.999k"},
                                               {"sine", "100k"},
                                               {"sine", "1M"},
                                               {"sine", "0.1"},
                                               {"sine", "0.49"},
                                               {"sine", "5m"},
                                               {"sine", "49m"},
                                               {"triangle", "10"},
                                               {"square", "100k"},
                                               {"direct", "1M", "5", "0"},
                                               {"direct", "4.999k", "5", "0"},
                                               {"direct", "20m", "5", "0"},
                                               {"direct", "10k", "5", "0"}};
  for (const auto& arguments : accepted) {
    const Result<RemoteCommand> result = parseRemoteCommand(arguments);
    EXPECT_TRUE(result) << arguments[0] << " " << arguments[1] << ": " << result.reason();
  }
}

// The slots the program last polled, and whether a command would change anything.
TEST(IgnoredBecause, JudgedFromThePolledSlots) {
  using Slots = std::map<std::size_t, std::int32_t>;
  // The state after "sine 1k" was taken. Slot 5 matters by being zero or not: the cases that set
  // it to 0 stand for a poll still to come, when the old slots cannot prove that a command would
  // be ignored.
  const Slots sineApplied = {{1, 1}, {2, 1000000}, {3, 5000}, {4, 0}, {5, 56}, {10, 0}};
  // The map is taken by value, so the shared starting state stays unchanged and calls can be
  // nested to alter two slots.
  const auto with = [](Slots slots, std::size_t slot, std::int32_t value) {
    slots[slot] = value;
    return slots;
  };
  // Slots 30 to 35 hold the name a.lib as its length 5 and its bytes, which lets the cases tell
  // the same file from another one.
  const Slots libraryApplied = {{1, 5},  {2, 1000000}, {3, 5000}, {4, 0},    {5, 56},   {10, 0},
                                {30, 5}, {31, 'a'},    {32, '.'}, {33, 'l'}, {34, 'i'}, {35, 'b'}};
  struct Case {
    const char* situation;
    std::vector<std::string> command;
    Slots slots;
    const char* reason;  // nullptr: taken
  };
  // The cases fix what counts as a change. A new sweep stop alone does not, nor does a new library
  // file with the same values; a new frequency does. Slot 10 at 223 makes a repeated waveform
  // worth sending, but not repeated direct values.
  const Case cases[] = {
      {"the same waveform again", {"sine", "1k"}, sineApplied, "already hold this command"},
      {"another frequency", {"sine", "2k"}, sineApplied, nullptr},
      {"another waveform", {"triangle", "1k"}, sineApplied, nullptr},
      {"the same after off", {"sine", "1k"}, with(sineApplied, 10, 223), nullptr},
      {"a poll still to come", {"sine", "1k"}, with(sineApplied, 5, 0), nullptr},
      {"the same sweep start, another stop",
       {"sweep", "1k", "20k", "10"},
       with(sineApplied, 1, 4),
       "already hold this command"},
      {"the same direct values",
       {"direct", "1k", "5", "0"},
       with(sineApplied, 1, 0),
       "already hold this command"},
      {"direct values while held",
       {"direct", "1k", "5", "0"},
       with(with(sineApplied, 1, 0), 10, 223),
       "already hold this command"},
      {"direct after a waveform", {"direct", "1k", "5", "0"}, sineApplied, nullptr},
      {"off while on", {"off"}, sineApplied, nullptr},
      {"off while off", {"off"}, with(sineApplied, 10, 223), "off already"},
      {"on while on", {"on"}, sineApplied, "not switched off"},
      {"on while off", {"on"}, with(sineApplied, 10, 223), nullptr},
      {"on with a poll to come", {"on"}, with(sineApplied, 5, 0), nullptr},
      {"show, always taken", {"show"}, sineApplied, nullptr},
      {"the same library file again",
       {"library", "a.lib", "1k"},
       libraryApplied,
       "already hold this command"},
      {"another library file with the same values",
       {"library", "b.lib", "1k"},
       libraryApplied,
       "would not load another file"},
      {"another library file, another frequency",
       {"library", "b.lib", "2k"},
       libraryApplied,
       nullptr},
  };
  for (const Case& c : cases) {
    const Result<RemoteCommand> parsed = parseRemoteCommand(c.command);
    ASSERT_TRUE(parsed) << c.situation << ": " << parsed.reason();
    // A slot missing from the map reads as 0. In the sweep case slot 20 therefore reads 0 while
    // the command asks for 20000000, and the command is still judged to be held already.
    const Result<void> taken = checkWouldTake(*parsed, [&c](std::size_t slot) {
      const auto found = c.slots.find(slot);
      return found == c.slots.end() ? 0 : found->second;
    });
    if (c.reason == nullptr) {
      EXPECT_TRUE(taken) << c.situation << ": " << taken.reason();
    } else {
      ASSERT_FALSE(taken) << c.situation;
      EXPECT_NE(taken.reason().find(c.reason), std::string::npos)
          << c.situation << ": " << taken.reason();
    }
  }
}

// Where the program looks for a library name, built in a folder of this test.
class LibraryLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The member strings are already built when this runs. With an empty scratch path, program
    // would be "/program", so the test must stop before it creates folders.
    ASSERT_FALSE(scratch.path().empty());
    // The data folder is left out on purpose of the setup: the lookup has to be tried both before
    // and after the user's folder exists.
    std::filesystem::create_directories(program);
  }
  void touch(const std::string& file) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "0\n";
  }
  // Must stay the first member: base is initialised from it, and program and data from base, in
  // the order of declaration. It is also destroyed last, taking the folder with it.
  ScratchFolder scratch{"fgx01-lookup-test"};
  const std::string base = scratch.path();
  const std::string program = base + "/program";
  const std::string data = base + "/data";
};

TEST_F(LibraryLookup, TheProgramFoldersLibWhileItIsAFolder) {
  std::filesystem::create_directories(program + "/lib");
  // No saw.lib has been created, so the lookup depends on the folder and not on the file being
  // there. A relative name may include a subfolder, and an absolute one is returned unchanged.
  EXPECT_EQ(libraryFileFor("saw.lib", program, data), program + "/lib/saw.lib");
  EXPECT_EQ(libraryFileFor("sub/saw.lib", program, data), program + "/lib/sub/saw.lib");
  EXPECT_EQ(libraryFileFor("/abs/saw.lib", program, data), "/abs/saw.lib");
}

TEST_F(LibraryLookup, TheUsersFolderOtherwiseSeededWithTheShippedFiles) {
  // No writable "lib" below the program (here: none at all, which even root cannot write into).
  EXPECT_EQ(libraryFileFor("saw.lib", program, data), program + "/lib/saw.lib")
      << "the user's folder does not exist yet: the program copies the shipped file there";
  EXPECT_EQ(libraryFileFor("notes.txt", program, data), data + "/Brastel/FGX01/lib/notes.txt")
      << "only *.lib files are copied";
  std::filesystem::create_directories(data + "/Brastel/FGX01/lib");
  // Once the user's folder exists it wins, even though it holds no saw.lib. The same call gave the
  // program's folder a moment earlier.
  EXPECT_EQ(libraryFileFor("saw.lib", program, data), data + "/Brastel/FGX01/lib/saw.lib");
}

TEST_F(LibraryLookup, ProblemsWithTheFileAreNamed) {
  // The name has a byte sequence outside ASCII, so this also shows that such a name reaches the
  // file system intact.
  touch(base + "/s\xC3\xA4ge.lib");
  EXPECT_TRUE(checkLibraryFile(base + "/s\xC3\xA4ge.lib"));
  const std::pair<std::string, const char*> cases[] = {
      {base + "/absent.lib", "No such file or directory"},
      {program, "not a regular file"},
  };
  for (const auto& [file, reason] : cases) {
    const Result<void> loadable = checkLibraryFile(file);
    ASSERT_FALSE(loadable) << file;
    // Searching backwards from position 0 can match at the very start alone, so this asks that the
    // text begin with the file's path and a colon.
    EXPECT_EQ(loadable.reason().rfind(file + ": ", 0), 0u) << loadable.reason();
    EXPECT_NE(loadable.reason().find(reason), std::string::npos) << loadable.reason();
  }
}

}  // namespace

}  // namespace fgx01
