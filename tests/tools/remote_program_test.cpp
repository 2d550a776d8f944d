/*
 * Runs the real program with a virtual generator and drives it through its clients or by writing
 * its blocks directly. A Bench gives one user folders of its own, starts the program there and
 * waits until it polls; its clients then run with the same environment. Effects are judged from
 * three sides: the client's status and text, the slots in the block files, and the reports the
 * program appends to a capture file. Cases that need another user, a small file system or a
 * foreign folder are skipped without root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "../remote/file_status.h"
#include "../support/scratch_files.h"
#include "child_process.h"

namespace fgx01 {

// The real program and its clients, each run in folders of its own: a copy of the program folder
// (so that its lib folder is the test's), a runtime folder for the blocks, a home.
namespace {

namespace fs = std::filesystem;
using child_process::Child;
using child_process::Options;
using child_process::Result;
using Clock = std::chrono::steady_clock;

// The capture file is a plain row of reports of this size with nothing between them.
constexpr std::size_t kReportSize = 65;
constexpr std::size_t kKindByte = 9;  // of a level report: the waveform kind

std::string python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Reads one slot straight from the file: slot 5 lies at byte 20, lowest byte first. A missing file
// or a short read gives -1, which a caller cannot tell from a slot that holds -1.
std::int32_t slotOf(const std::string& block, std::size_t slot) {
  unsigned char bytes[4] = {};
  const int fd = ::open(block.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : ::pread(fd, bytes, 4, static_cast<off_t>(4 * slot));
  if (fd >= 0) ::close(fd);
  if (got != 4) return -1;
  // The unsigned cast makes the whole sum unsigned before it is turned back into a signed value,
  // so four bytes of FF give -1.
  return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Writes slots as another program would, in order.
void writeSlots(const std::string& block, std::initializer_list<std::pair<int, std::int32_t>> slots,
                bool create = false) {
  // With create the file must not exist yet, so a block left by an earlier run fails the test here
  // instead of being reused. Without it the block must be there already. The assertions only leave
  // this function; a caller that must stop has to check for a fatal failure itself.
  const int fd = ::open(block.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0600);
  ASSERT_GE(fd, 0) << block << ": " << std::strerror(errno);
  if (create) {
    // The new file reads as zeros, 250 slots of 4 bytes.
    ASSERT_EQ(::ftruncate(fd, 1000), 0);
  }
  for (const auto& [slot, value] : slots) {
    // For example, 5000 is 0x1388 and goes into slot 3 as 88 13 00 00 at byte 12. Each slot is its
    // own write, so a polling program can see the states in between.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    ASSERT_EQ(::pwrite(fd, bytes, 4, 4 * slot), 4);
  }
  ::close(fd);
}

// A square of 2 kHz, 5 Vpp, as a client writes it.
void writeSquare(const std::string& block, bool create = false) {
  // Frequency and amplitude are in thousandths: 2000000 for 2 kHz and 5000 for 5 Vpp. The waveform
  // in slot 1 comes last, so whoever sees the 2 finds the other values already written.
  writeSlots(block, {{5, 0}, {10, 0}, {2, 2000000}, {3, 5000}, {4, 0}, {1, 2}}, create);
}

// One user's set of folders and its program.
class Bench {
 public:
  // Only the runtime, home and data folders are given to the other user; the program folder stays
  // with the user running the test. Giving folders away needs root, so tests that pass otherUser
  // skip without it. The runtime folder gets its mode by chmod because the mode of a newly made
  // folder depends on the umask.
  explicit Bench(const std::string& base, bool otherUser = false,
                 uid_t user = child_process::kOtherUser)
      : otherUser_(otherUser), user_(user), base_(base) {
    fs::create_directories(base_ + "/program/lib");
    fs::copy_file(FGX01_PROGRAM, program(), fs::copy_options::overwrite_existing);
    fs::copy_file(FGX01CTL_PROGRAM, control(), fs::copy_options::overwrite_existing);
    for (const char* folder : {"/runtime", "/home", "/data"})
      fs::create_directories(base_ + folder);
    ::chmod(runtime().c_str(), 0700);
    if (otherUser_) {
      for (const char* folder : {"/runtime", "/home", "/data"}) {
        ::chown((base_ + folder).c_str(), user_, user_);
      }
    }
  }

  std::string program() const { return base_ + "/program/fgx01"; }
  std::string control() const { return base_ + "/program/fgx01ctl"; }
  std::string lib() const { return base_ + "/program/lib"; }
  std::string runtime() const { return base_ + "/runtime"; }
  std::string presets() const { return base_ + "/data/Brastel/FGX01/FGX01-presets.ini"; }
  std::string block(const char* name = "FGX200Data") const { return runtime() + "/" + name; }
  // The run number keeps the reports of an earlier run out of the counts. It is 0 until start is
  // called, so tests that make their own Child use reports-0.bin and program-0.log. The file lies
  // in the home folder, where the program's user may create it.
  std::string capture() const { return base_ + "/home/reports-" + std::to_string(runs_) + ".bin"; }
  std::string log() const { return base_ + "/program-" + std::to_string(runs_) + ".log"; }

  // A given runtime folder replaces only XDG_RUNTIME_DIR; user, home and data stay those of this
  // bench. That is how one user is pointed at another's blocks. The offscreen platform lets the Qt
  // program run without a display.
  Options options(const std::string& runtimeFolder = "") const {
    Options options;
    options.asOtherUser = otherUser_;
    options.user = user_;
    options.group = user_;
    options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_RUNTIME_DIR", runtimeFolder.empty() ? runtime() : runtimeFolder},
                           {"XDG_DATA_HOME", base_ + "/data"},
                           {"HOME", base_ + "/home"}};
    return options;
  }

  // Starts the program and waits until it polls its blocks and its start-up probe is over.
  ::testing::AssertionResult start() {
    // Raised before the log and capture names are built, so both belong to the new run.
    ++runs_;
    Options o = options();
    o.output = log();
    // The new child is started before the old Child object is destroyed, so an earlier run must
    // have ended by now.
    program_ = std::make_unique<Child>(
        std::vector<std::string>{program(), "--virtual-device", capture()}, o);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // A block left by a killed run must not still hold 56, or this wait would end before the new
    // program has polled. The case that leaves one clears slot 5 through writeSquare.
    while (slotOf(block(), 5) != 56) {
      // A program that ended early is reported at once with its log, not after 30 s.
      if (!program_->running()) {
        return ::testing::AssertionFailure() << "ended: " << child_process::fileText(log());
      }
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "no poll";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The probe that opens the virtual generator comes 600 ms after the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    return ::testing::AssertionSuccess();
  }

  // Valid only after start, since there is no child before it. It returns the process, not a yes
  // or no, hence the calls to running().running().
  Child& running() { return *program_; }
  void stop() { program_.reset(); }

  // The timeout is the text passed to the client, in seconds; tests with a stopped program shorten
  // it to 0.5.
  Result ctl(std::vector<std::string> arguments, const std::string& runtimeFolder = "",
             const std::string& timeout = "10") {
    arguments.insert(arguments.begin(), {control(), "--timeout", timeout});
    return child_process::run(arguments, options(runtimeFolder), base_ + "/client.log");
  }

  // No timeout is passed here: the Python client waits its own 2 s, as its message about a stopped
  // program says.
  Result pythonClient(std::vector<std::string> arguments, const std::string& runtimeFolder = "") {
    arguments.insert(arguments.begin(), {python(), FGX01_PYTHON_CLIENT});
    return child_process::run(arguments, options(runtimeFolder), base_ + "/client.log");
  }

  // Reads the file anew at each call, so the count grows as the program sends. A last piece
  // shorter than a report is left out: 150 bytes give two reports and 20 bytes are ignored.
  std::vector<std::string> reports() const {
    const std::string all = child_process::fileText(capture());
    std::vector<std::string> result;
    for (std::size_t at = 0; at + kReportSize <= all.size(); at += kReportSize) {
      result.push_back(all.substr(at, kReportSize));
    }
    return result;
  }

  // The waveform kind of the last level report; -1 when there is none.
  int lastKind() const {
    // Goes from the newest report back, since other reports may follow the last level report.
    // Bytes 14 and 5 mark a level report. The tests meet the kinds 1 for sine, 2 for square, 3 for
    // triangle and 7 for a library waveform.
    const std::vector<std::string> all = reports();
    for (auto report = all.rbegin(); report != all.rend(); ++report) {
      if ((*report)[1] == 14 && (*report)[2] == 5) {
        return static_cast<unsigned char>((*report)[kKindByte]);
      }
    }
    return -1;
  }

 private:
  bool otherUser_;
  uid_t user_;
  std::string base_;
  int runs_ = 0;
  std::unique_ptr<Child> program_;
};

class RemoteProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base.empty());
    // Others may pass through to folders of their own, never list or enter the rest.
    ::chmod(base.c_str(), 0711);
  }
  void TearDown() override {
    bench.reset();
    other.reset();
  }
  // The bench is made at the first call, so a test that skips before it copies nothing. Later
  // calls give the same bench.
  Bench& mine() {
    if (!bench) bench = std::make_unique<Bench>(base + "/mine");
    return *bench;
  }
  ScratchFolder scratch{"fgx01-program-test"};
  // Taken from scratch, which must therefore be declared before it.
  const std::string base = scratch.path();
  std::unique_ptr<Bench> bench;
  std::unique_ptr<Bench> other;
};

// Each round sets a sine and then loads a library file, so kind 7 can come only from that file.
// The names cover two-byte characters, three-byte characters with a blank, and an absolute path
// outside the lib folder.
TEST_F(RemoteProgram, LibraryNamesArriveAsTheirUtf8Bytes) {
  Bench& b = mine();
  const std::string elsewhere = base + "/mine/ä ö";
  fs::create_directories(elsewhere);
  struct Case {
    std::string file;  // where it lies
    std::vector<std::string> command;
  };
  // A hex escape runs on as long as hex digits follow. It ends here because g, m and the blank are
  // none; a name with a letter from a to f at that place would need its literal split.
  const Case cases[] = {
      {b.lib() + "/s\xC3\xA4ge.lib", {"library", "s\xC3\xA4ge.lib", "1.5k"}},
      {b.lib() + "/\xE6\xB3\xA2\xE5\xBD\xA2 1.lib",
       {"library", "\xE6\xB3\xA2\xE5\xBD\xA2 1.lib", "2.5k"}},
      {elsewhere + "/\xC3\xBCml.lib", {"library", elsewhere + "/\xC3\xBCml.lib", "3.5k"}},
  };
  // The stream is a temporary that closes at the end of the statement, so the files are complete
  // before the program starts.
  for (const Case& c : cases) std::ofstream(c.file) << "0\r\n255\r\n0\r\n";
  ASSERT_TRUE(b.start());
  // A new frequency for each sine, 1100, 1200 and 1300 Hz, keeps these commands distinct, as
  // fgx01ctl refuses one that the slots already hold.
  int frequency = 1000;
  for (const Case& c : cases) {
    // Sine first, so that only a loaded file can bring the library kind back.
    const Result sine = b.ctl({"sine", std::to_string(frequency += 100)});
    ASSERT_EQ(sine.status, 0) << sine.output;
    ASSERT_EQ(b.lastKind(), 1);
    const Result library = b.ctl(c.command);
    EXPECT_EQ(library.status, 0) << c.command[1] << ": " << library.output;
    EXPECT_EQ(b.lastKind(), 7) << c.command[1] << " was not loaded";
  }
  const Result sine = b.ctl({"sine", "4k"});
  ASSERT_EQ(sine.status, 0) << sine.output;
  const Result python = b.pythonClient({"library", "s\xC3\xA4ge.lib", "4500", "5", "0"});
  EXPECT_EQ(python.status, 0) << python.output;
  EXPECT_EQ(b.lastKind(), 7) << "from the Python client";
  EXPECT_TRUE(b.running().running());
}

// Saves a triangle, overwrites it with a sine and recalls it, so that the recall has something to
// change. The preset file is checked after the save and after the clear, because the client's
// status alone would not show what was stored.
TEST_F(RemoteProgram, Fgx01ctlSavesRecallsAndClearsPresets) {
  Bench& b = mine();
  ASSERT_TRUE(b.start());
  ASSERT_EQ(b.ctl({"triangle", "2k", "3"}).status, 0);
  const Result saved = b.ctl({"preset", "save", "2", "Bench 2 kHz"});
  EXPECT_EQ(saved.status, 0) << saved.output;
  const std::string file = child_process::fileText(b.presets());
  for (const char* line : {"[Preset2]", "Name=Bench 2 kHz", "Waveform=3", "Amplitude=3"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in:\n" << file;
  }

  ASSERT_EQ(b.ctl({"sine", "3k"}).status, 0);
  ASSERT_EQ(b.lastKind(), 1);
  // Only reports from this index on belong to the recall.
  const std::size_t before = b.reports().size();
  const Result recalled = b.ctl({"preset", "recall", "2"});
  EXPECT_EQ(recalled.status, 0) << recalled.output;
  const std::vector<std::string> after = b.reports();
  ASSERT_GT(after.size(), before) << "the recall reached the generator";
  for (std::size_t at = before; at < after.size(); ++at) {
    // Byte 8 of a level report is the output switch. A recall may change the setting but must
    // leave the output off, so each new level report is checked, not just the last.
    if (after[at][1] == 14 && after[at][2] == 5) {
      EXPECT_EQ(after[at][8], 0) << "report " << at << " switched the output on";
    }
  }

  const Result empty = b.ctl({"preset", "recall", "5"});
  // An empty preset is an error with status 3, not a recall that does nothing.
  EXPECT_EQ(empty.status, 3) << empty.output;
  EXPECT_NE(empty.output.find("preset 5 is empty"), std::string::npos) << empty.output;

  const Result cleared = b.ctl({"preset", "clear", "2"});
  EXPECT_EQ(cleared.status, 0) << cleared.output;
  EXPECT_EQ(child_process::fileText(b.presets()).find("[Preset2]"), std::string::npos);
  EXPECT_TRUE(b.running().running());
}

TEST_F(RemoteProgram, Fgx01ctlSaysWhenTheOutputLimitsCutItsSetting) {
  Bench& b = mine();
  // The same folder as the bench's data folder, where the program looks for its settings. The file
  // must be there before the start.
  const std::string settings = base + "/mine/data/Brastel/FGX01";
  fs::create_directories(settings);
  std::ofstream(settings + "/FGX01.ini") << "[OutputLimits]\nEnabled=1\nHigh=1.00\nLow=-1.00\n";
  ASSERT_TRUE(b.start());
  // 5 Vpp around 0 V reaches from -2.5 to 2.5 V, beyond the limits of -1 and 1 V.
  const Result cut = b.ctl({"sine", "1000", "5"});
  EXPECT_EQ(cut.status, 5) << cut.output;
  EXPECT_EQ(cut.output,
            "fgx01ctl: the output limits cut the setting (see the program's status bar)\n");
  // 5 Vpp around 0 V is cut to 2 Vpp. The amplitude byte is 0.95 x Vpp x 255 / 10 with the gain
  // trims in the middle: 48.45 for 2 Vpp, 121 for 5; the offset byte of 0 V is 127.
  const std::vector<std::string> reports = b.reports();
  // Searched from the end, so this is the newest level report, the one the cut sine caused.
  const auto level = std::find_if(reports.rbegin(), reports.rend(), [](const std::string& report) {
    return report[1] == 14 && report[2] == 5;
  });
  ASSERT_NE(level, reports.rend());
  EXPECT_EQ(static_cast<unsigned char>((*level)[4]), 127) << "offset byte";
  // An upper bound is enough: 48.45 becomes at most 48, while an uncut 5 Vpp would give about 121.
  EXPECT_LE(static_cast<unsigned char>((*level)[5]), 48) << "amplitude byte";
  EXPECT_EQ(static_cast<unsigned char>((*level)[kKindByte]), 1) << "the sine was taken";

  // 1 Vpp reaches only 0.5 V to either side, so it must end with 0: the earlier cut must not stick
  // to later commands.
  const Result inside = b.ctl({"sine", "2k", "1"});
  EXPECT_EQ(inside.status, 0) << inside.output;
  EXPECT_TRUE(b.running().running());
}

// Each case: what fgx01ctl is given after some commands that must work, and how it must fail;
// nothing reaches the block or the generator.
struct RefusalCase {
  const char* situation;
  std::vector<std::vector<std::string>> before;
  std::vector<std::string> command;
  int status;
  std::string message;
};

TEST_F(RemoteProgram, Fgx01ctlSaysWhatItCannotSendAndWhatTheProgramWouldNotDo) {
  Bench& b = mine();
  ASSERT_TRUE(b.start());
  // The cases share one running program, so their order counts: the case for on needs an output
  // that nobody switched off, and must stay before the one that sends off. The expected message
  // need only be part of the output.
  const RefusalCase cases[] = {
      {"an empty name", {}, {"library", ""}, 2, "the library file name is empty"},
      {"a name too long", {}, {"library", std::string(220, 'x')}, 2, "has 220 bytes"},
      {"a Latin-1 name", {}, {"library", "s\xE4ge.lib"}, 2, "is not UTF-8"},
      {"a frequency the range rule moves",
       {},
       {"triangle", "50"},
       2,
       "the program would set 100 Hz, not 50 Hz"},
      {"a direct frequency out of reach",
       {},
       {"direct", "7k", "3", "0"},
       2,
       "direct cannot set 7000 Hz in any range"},
      {"a library file that is not there",
       {},
       {"library", "absent.lib"},
       3,
       "fgx01 cannot load the library waveform " + b.lib() + "/absent.lib: No such file"},
      {"the same command again",
       {{"sine", "1k"}},
       {"sine", "1k"},
       3,
       "slots 1 to 4 already hold this command"},
      {"on while not off", {}, {"on"}, 3, "the output was not switched off"},
      {"off while off", {{"off"}}, {"off"}, 3, "the output is off already"},
  };
  for (const RefusalCase& c : cases) {
    for (const auto& command : c.before) {
      const Result done = b.ctl(command);
      ASSERT_EQ(done.status, 0) << c.situation << ": " << done.output;
    }
    // The whole block is compared byte by byte, so even a changed mark or a cleared result slot
    // would show.
    const std::string blockBefore = child_process::fileText(b.block());
    const std::size_t reportsBefore = b.reports().size();
    const Result result = b.ctl(c.command);
    EXPECT_EQ(result.status, c.status) << c.situation << ": " << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos)
        << c.situation << ": " << result.output;
    // Gives the program time to poll, so that a command written by mistake would have reached the
    // generator before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(child_process::fileText(b.block()), blockBefore)
        << c.situation << ": nothing written";
    EXPECT_EQ(b.reports().size(), reportsBefore) << c.situation << ": nothing sent";
  }
  // A program that did not end in order answers nothing: said at once, not after the timeout.
  b.running().kill();
  const auto began = Clock::now();
  const Result orphan = b.ctl({"sine", "2k"});
  EXPECT_EQ(orphan.status, 1) << orphan.output;
  EXPECT_NE(orphan.output.find("fgx01 is not running (no running program holds"), std::string::npos)
      << orphan.output;
  // Well under the client's timeout of 10 s, which shows that it noticed the missing program and
  // did not wait for an answer.
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
}

// What is in the generator block when the program starts, and the waveform it then holds (seen
// in the level report of a direct command after the start).
struct StartCase {
  const char* situation;
  // Runs on the bench before the start under test, and may itself start and end the program.
  std::function<void(Bench&)> before;
  int kind;  // 2: the square in the block was applied; 0: nothing was
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.situation;
}

class ProgramStart : public RemoteProgram, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ProgramStart, ReplaysOnlyWhatAClientPrepared) {
  Bench& b = mine();
  GetParam().before(b);
  // An assertion that fails inside the case's function leaves only that function, so the test has
  // to stop here itself.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(b.start());
  // A direct command names no waveform, so its level report carries the one the program already
  // holds: 2 if the square was applied at the start, 0 if nothing was.
  const Result direct = b.ctl({"direct", "1k", "3", "0"});
  ASSERT_EQ(direct.status, 0) << direct.output;
  EXPECT_EQ(b.lastKind(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramStart,
    ::testing::Values(StartCase{"a command pending when the program was killed",
                                [](Bench& b) {
                                  ASSERT_TRUE(b.start());
                                  // Stopped, so that no poll takes it; then killed as a crash
                                  // would.
                                  b.running().signal(SIGSTOP);
                                  // The block exists because the program made it, so nothing is
                                  // created. The order matters: a program that was not stopped
                                  // first could take the square before the kill.
                                  writeSquare(b.block());
                                  b.running().kill();
                                  // Shows that there really is a command for the next start to
                                  // leave alone. Without this check the case would also pass with
                                  // an empty block.
                                  ASSERT_EQ(slotOf(b.block(), 1), 2) << "left in the block";
                                },
                                0},
                      StartCase{"a command prepared before the first start",
                                [](Bench& b) { writeSquare(b.block(), true); }, 2},
                      StartCase{"a command prepared after a run that ended in order",
                                [](Bench& b) {
                                  ASSERT_TRUE(b.start());
                                  // An orderly end removes the block, which the next lines check
                                  // after waiting for the process. Only then can writeSquare
                                  // create a new one, since it refuses an existing file.
                                  b.running().signal(SIGTERM);
                                  ASSERT_TRUE(b.running().wait(std::chrono::seconds(20)));
                                  ASSERT_FALSE(fs::exists(b.block()));
                                  writeSquare(b.block(), true);
                                },
                                2}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// Shortens a block file while the program uses it. Touching a mapped page beyond the new end of
// its file raises SIGBUS, which would end the program. It must live on, restore the size, send
// nothing and still take the next command.
TEST_F(RemoteProgram, ABlockCutUnderItNeitherStopsItNorAppliesAnything) {
  Bench& b = mine();
  ASSERT_TRUE(b.start());
  // The lengths cut at different places: 0 leaves nothing, 20 keeps just slots 0 to 4, and 999
  // takes one byte from the last slot of a 1000-byte block.
  const std::pair<const char*, off_t> cuts[] = {
      {"FGX200Data", 0}, {"FGX200Data", 20}, {"FGX200Data", 999}, {"MXS200Data", 0}};
  ASSERT_EQ(b.ctl({"sine", "1k"}).status, 0);
  int frequency = 2000;
  for (const auto& [name, length] : cuts) {
    const std::string label = std::string(name) + " cut to " + std::to_string(length);
    // After a direct command zeros would read as another one.
    const Result direct = b.ctl({"direct", std::to_string(frequency += 100), "3", "0"});
    ASSERT_EQ(direct.status, 0) << direct.output;
    const std::size_t reports = b.reports().size();
    // The size is read before the cut, so the check that it was put back assumes no fixed length.
    const off_t size = fs::file_size(b.block(name));
    ASSERT_EQ(::truncate(b.block(name).c_str(), length), 0);
    // Leaves time for polls to meet the short file before the size and the reports are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(b.running().running()) << label;
    EXPECT_EQ(static_cast<off_t>(fs::file_size(b.block(name))), size) << label << ": put back";
    EXPECT_EQ(b.reports().size(), reports) << label << ": nothing applied from the cut";
    // The frequency goes up once more, so this command differs from the one before the cut and
    // must produce new reports.
    const Result next = b.ctl({"direct", std::to_string(frequency += 100), "3", "0"});
    EXPECT_EQ(next.status, 0) << label << ": " << next.output;
    EXPECT_GT(b.reports().size(), reports) << label;
    const Result hide = b.ctl({"hide"});
    EXPECT_EQ(hide.status, 0) << label << ": " << hide.output;
  }
}

// A block file the program must refuse, and what the start then says.
struct RefusedStart {
  const char* situation;
  std::function<void(Bench&)> make;
  // A function, not a text, because the message holds paths that exist only once the bench is
  // made.
  std::function<std::string(Bench&)> reason;  // the line after the first
  // Last and false by default, so only the case that gives a file away has to name it.
  bool needsRoot = false;
};

void PrintTo(const RefusedStart& c, std::ostream* out) {
  *out << c.situation;
}

class RefusedBlockAtStart : public RemoteProgram,
                            public ::testing::WithParamInterface<RefusedStart> {};

TEST_P(RefusedBlockAtStart, TheMessageNamesTheFileAndTheCause) {
  const RefusedStart& c = GetParam();
  // Checked before the bench is made, so a skipped case copies no program.
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  Bench& b = mine();
  // The link case points MXS200Data at this file. It has mode 0600 and must still read keep at the
  // end: a program that followed the link would have changed it.
  const std::string target = base + "/mine/target";
  std::ofstream(target) << "keep";
  ::chmod(target.c_str(), 0600);
  c.make(b);
  Options o = b.options();
  o.output = b.log();
  // Started directly, because Bench::start waits for a poll that a refused start never makes.
  Child program({b.program(), "--virtual-device", b.capture()}, o);
  // Both lines are searched as one text, so the cause must follow the general message directly.
  const std::string expected = "fgx01: Error creating memory mapped file\n" + c.reason(b) + "\n";
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // Ends on the text, on the deadline or when the program is gone. The log is read once more
  // below, so text that came in just before the program ended still counts.
  while (child_process::fileText(b.log()).find(expected) == std::string::npos &&
         Clock::now() < deadline && program.running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(child_process::fileText(b.log()).find(expected), std::string::npos)
      << child_process::fileText(b.log());
  program.kill();
  EXPECT_EQ(child_process::fileText(target), "keep");
  EXPECT_FALSE(fs::exists(b.runtime() + "/fgx01.lock")) << "a failed start leaves no lock";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBlockAtStart,
    ::testing::Values(
        RefusedStart{"a block everybody may read and write",
                     [](Bench& b) {
                       // Made with 0600 and then changed, because the umask could take bits away
                       // from a mode given at creation.
                       writeSlots(b.block(), {{1, 1}}, true);
                       ::chmod(b.block().c_str(), 0666);
                     },
                     [](Bench& b) {
                       return b.block() +
                              ": can be reached by other users (mode 0666); remove it, or make it "
                              "0600 if it is yours";
                     }},
        RefusedStart{
            "a block that is a link",
            [](Bench& b) { fs::create_symlink(b.runtime() + "/../target", b.block("MXS200Data")); },
            [](Bench& b) { return b.block("MXS200Data") + ": is a symbolic link; remove it"; }},
        RefusedStart{"a block of another user",
                     [](Bench& b) {
                       // Written first and given away afterwards, so the content is that of an
                       // ordinary block and the owner is the only thing wrong with it.
                       writeSlots(b.block("ShareDSOData"), {{1, 1}}, true);
                       ::chown(b.block("ShareDSOData").c_str(), child_process::kOtherUser,
                               child_process::kOtherGroup);
                     },
                     [](Bench& b) {
                       // The 65534 is written out here and has to match child_process::kOtherUser.
                       return b.block("ShareDSOData") + ": belongs to another user (uid 65534)";
                     },
                     true},
        RefusedStart{"a runtime folder others may enter",
                     [](Bench& b) { ::chmod(b.runtime().c_str(), 0755); },
                     [](Bench& b) {
                       return b.runtime() +
                              ": has mode 0755, not 0700 (the folder XDG_RUNTIME_DIR names)";
                     }}),
    [](const ::testing::TestParamInfo<RefusedStart>& info) {
      return "Case" + std::to_string(info.index);
    });

// Both programs run at once with the same block names, kept apart only by their runtime folders.
// The other user then tries to reach my blocks in several ways, and at the end both users drive
// their own program to show that the attempts harmed neither.
TEST_F(RemoteProgram, AnotherUserCanNeitherReachTheBlocksNorLockThemOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a side as another user";
  other = std::make_unique<Bench>(base + "/other", true);
  // The other user's program runs first, under the same block names: it locks nobody out.
  ASSERT_TRUE(other->start());
  Bench& b = mine();
  ASSERT_TRUE(b.start());

  // Taken before the attempts and compared after all of them, so one attempt that got through
  // would show even if its client reported an error.
  const std::string mineBlock = child_process::fileText(b.block());
  const std::size_t mineReports = b.reports().size();
  struct Attempt {
    const char* what;
    std::vector<std::string> command;  // run as the other user, with XDG_RUNTIME_DIR of mine
    std::string message;
  };
  // The owner is uid 0 because this test runs as root and mine is not given away.
  const std::string foreign =
      b.runtime() + ": belongs to another user (uid 0) (the folder XDG_RUNTIME_DIR names)";
  // The source tree may be private to its owner: the other user runs a copy of the client.
  const std::string pythonClient = base + "/fgx01_remote.py";
  std::filesystem::copy_file(FGX01_PYTHON_CLIENT, pythonClient,
                             std::filesystem::copy_options::overwrite_existing);
  ::chmod(pythonClient.c_str(), 0644);
  const Attempt attempts[] = {
      {"drive it with fgx01ctl", {other->control(), "sine", "2k"}, foreign},
      {"drive it from Python", {python(), pythonClient, "sine", "2000", "5", "0"}, foreign},
      {"read a block", {"/bin/cat", b.block()}, "Permission denied"},
      {"cut a block", {"/usr/bin/truncate", "-s", "0", b.block()}, "Permission denied"},
      {"put a block of its own in",
       {"/usr/bin/touch", b.runtime() + "/MXS200Data-x"},
       "Permission denied"},
      {"replace the lock", {"/bin/rm", "-f", b.runtime() + "/fgx01.lock"}, "Permission denied"},
  };
  for (const Attempt& attempt : attempts) {
    // The other user's identity with my runtime folder: permissions must stop it, not a failure to
    // find the blocks.
    Options o = other->options(b.runtime());
    const Result result = child_process::run(attempt.command, o, base + "/attempt.log");
    EXPECT_NE(result.status, 0) << attempt.what;
    EXPECT_NE(result.output.find(attempt.message), std::string::npos)
        << attempt.what << ": " << result.output;
  }
  EXPECT_EQ(child_process::fileText(b.block()), mineBlock);
  EXPECT_EQ(b.reports().size(), mineReports);

  // Each drives its own program only.
  const Result square = b.ctl({"square", "2k"});
  ASSERT_EQ(square.status, 0) << square.output;
  const Result triangle = other->ctl({"triangle", "3k"});
  ASSERT_EQ(triangle.status, 0) << triangle.output;
  // Different waveforms make a mix-up visible: a command that went to the wrong program would show
  // the other's kind.
  EXPECT_EQ(b.lastKind(), 2);
  EXPECT_EQ(other->lastKind(), 3);
  EXPECT_TRUE(b.running().running());
  EXPECT_TRUE(other->running().running());
}

// Waits until the file holds the text, while the program runs; false when it does not in time.
bool waitForText(const std::string& file, const std::string& text, Child& program) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (child_process::fileText(file).find(text) == std::string::npos) {
    // A program that has ended will write no more, so there is no point in waiting out the 30 s.
    if (Clock::now() > deadline || !program.running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A command that a client gave up waiting for must not be called failed and then act: the
// mailbox's is taken back, the generator block's stays in the block, and the client says so.
TEST_F(RemoteProgram, ACommandLeftWithAStoppedProgramIsTakenBackOrSaidToStay) {
  Bench& b = mine();
  ASSERT_TRUE(b.start());
  ASSERT_EQ(b.ctl({"sine", "1k"}).status, 0);
  ASSERT_EQ(b.lastKind(), 1);
  // The client must give this process number, which is how it tells a stopped program from one
  // that has gone.
  const std::string stopped = " (its process " + std::to_string(b.running().pid()) + " is stopped)";
  // Waits for the effect of a command whose client has already given up, so no exit status tells
  // when it is applied.
  const auto waitForKind = [&b](int kind) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (b.lastKind() != kind && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return b.lastKind() == kind;
  };

  // A stopped process still exists and holds its blocks but polls nothing, so the clients run into
  // their timeouts. Both have ended before SIGCONT, so the save must be out of the mailbox by
  // then.
  b.running().signal(SIGSTOP);
  const Result square = b.ctl({"square", "2k"}, "", "0.5");
  const Result save = b.ctl({"preset", "save", "3", "Late"}, "", "0.5");
  b.running().signal(SIGCONT);
  // The statuses tell the two outcomes apart: 4 for a command that may still act, 1 for one that
  // was taken back.
  EXPECT_EQ(square.status, 4) << square.output;
  EXPECT_NE(square.output.find("fgx01 did not take the command within 0.5 s" + stopped +
                               "; it stays in the block and may still be applied while this "
                               "fgx01 runs"),
            std::string::npos)
      << square.output;
  EXPECT_EQ(save.status, 1) << save.output;
  EXPECT_NE(save.output.find("fgx01 did not take the command within 0.5 s" + stopped +
                             "; it was withdrawn, nothing was done"),
            std::string::npos)
      << save.output;
  EXPECT_TRUE(waitForKind(2)) << "the square that stayed is applied";
  const Result recall = b.ctl({"preset", "recall", "3"});
  // Asked only after the square was applied, when the program is known to be polling again. A save
  // that had stayed behind would have filled preset 3.
  EXPECT_EQ(recall.status, 3) << "the save that was withdrawn never came: " << recall.output;
  EXPECT_NE(recall.output.find("preset 3 is empty"), std::string::npos) << recall.output;

  // The same for the Python client, with a waveform other than the square now set, so that kind 3
  // can come only from this command.
  b.running().signal(SIGSTOP);
  const Result python = b.pythonClient({"triangle", "3000", "5", "0"});
  b.running().signal(SIGCONT);
  EXPECT_EQ(python.status, 4) << python.output;
  EXPECT_NE(python.output.find("fgx01 did not take the command within 2 s" + stopped +
                               "; it stays in the block and may still be applied"),
            std::string::npos)
      << python.output;
  EXPECT_TRUE(waitForKind(3)) << "the triangle that stayed is applied";
}

// A cut that is grown back before the next poll leaves zeros and no short file; they must not
// read as a direct command with zero values.
TEST_F(RemoteProgram, ABlockCutAndGrownBackBetweenPollsAppliesNothing) {
  Bench& b = mine();
  // Cut to 0 and grown again, a file has its full length but no stored data, only a hole. Where
  // the file system does not show holes, the test is skipped.
  if (!seesHoles(b.runtime())) GTEST_SKIP() << "the file system shows no holes";
  ASSERT_TRUE(b.start());
  ASSERT_EQ(b.ctl({"sine", "1k"}).status, 0);
  const Result direct = b.ctl({"direct", "2100", "3", "0"});
  ASSERT_EQ(direct.status, 0) << direct.output;
  const std::size_t reports = b.reports().size();
  for (int cut = 1; cut <= 5; ++cut) {
    // The first call drops the content and the second restores the length at once, so a check of
    // the size alone would find nothing wrong.
    ASSERT_EQ(::truncate(b.block().c_str(), 0), 0);
    ASSERT_EQ(::truncate(b.block().c_str(), 1000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(b.reports().size(), reports) << "cut " << cut << ": zeros were applied";
    // The 2100 Hz of the last direct command, in thousandths: the program must restore the slots'
    // values, not just the length.
    EXPECT_EQ(slotOf(b.block(), 2), 2100000) << "cut " << cut << ": put back";
  }
  ASSERT_TRUE(b.running().running());
  const Result next = b.ctl({"direct", "2200", "3", "0"});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_GT(b.reports().size(), reports);
}

// A runtime folder without room for the blocks' pages: the program says so in its log and waits
// for room, the clients name the cause, and remote control goes on once there is room.
TEST_F(RemoteProgram, AFullFolderIsLoggedAndNamedByTheClients) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  Bench& b = mine();
  // Mounted over the bench's runtime folder, so the folder must exist first and the new file
  // system needs a private mode of its own. 12288 bytes are three pages of 4096.
  if (::mount("tmpfs", b.runtime().c_str(), "tmpfs", 0, "size=12288,mode=0700") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string folder;
    // Runs however the test ends, also after a failed assertion. It is declared before the program
    // and so destroyed after it; MNT_DETACH lets the unmount succeed even while files are still in
    // use.
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{b.runtime()};
  // One page left, which the lock file takes: none for the blocks.
  const std::string filler = b.runtime() + "/filler";
  // Takes two of the three pages.
  std::ofstream(filler) << std::string(8192, 'x');
  Options o = b.options();
  // Switches on the log category whose lines are searched below.
  o.environment["QT_LOGGING_RULES"] = "fgx01.remote=true";
  o.output = b.log();
  Child program({b.program(), "--virtual-device", b.capture()}, o);
  const std::string noRoom = ": no room for its pages in its folder: No space left on device";
  for (const char* name : {"FGX200Data", "MXS200Data"}) {
    EXPECT_TRUE(waitForText(
        b.log(),
        "fgx01.remote: " + b.block(name) + noRoom + "; remote control waits until there is room",
        program))
        << child_process::fileText(b.log());
  }
  // One command for each block: sine goes to the generator block and show to the mailbox, so each
  // must name its own file.
  const std::pair<const char*, std::vector<std::string>> commands[] = {
      {"FGX200Data", {"sine", "2k"}}, {"MXS200Data", {"show"}}};
  for (const auto& [name, command] : commands) {
    const Result refused = b.ctl(command);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("fgx01ctl: the block cannot be used: " + b.block(name) + noRoom +
                                  "; nothing was sent"),
              std::string::npos)
        << refused.output;
  }
  const Result python = b.pythonClient({"sine", "2000", "5", "0"});
  EXPECT_EQ(python.status, 1) << python.output;
  EXPECT_NE(python.output.find(b.block() + noRoom + "; nothing was sent"), std::string::npos)
      << python.output;

  // Frees two pages while the program keeps running. It has to notice this by itself, as the test
  // sends it nothing before the log line appears.
  ASSERT_EQ(::unlink(filler.c_str()), 0);
  EXPECT_TRUE(waitForText(b.log(), "fgx01.remote: " + b.block() + " is reached again", program))
      << child_process::fileText(b.log());
  const Result sine = b.ctl({"sine", "2k"});
  EXPECT_EQ(sine.status, 0) << sine.output;
  EXPECT_TRUE(program.running());
}

// /tmp/fgx01-<uid> made first by another user, which the user cannot remove from the sticky
// /tmp: the program starts all the same, without remote control, and says why; the clients
// refuse the folder.
TEST_F(RemoteProgram, AFallbackFolderOfAnotherUserCostsOnlyTheRemoteControl) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a side as another user";
  // A user of this test alone, so that its /tmp/fgx01-<uid> is nobody else's.
  const uid_t user = 3000000000u + static_cast<uid_t>(::getpid() % 1000000);
  other = std::make_unique<Bench>(base + "/other", true, user);
  const std::string fallback = "/tmp/fgx01-" + std::to_string(user);
  // Made by root, so it belongs to uid 0 and not to the program's user. An existing folder fails
  // the test here, because its owner and content would be unknown.
  ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0) << fallback << ": " << std::strerror(errno);
  // Declared before the program, so it cleans up after the program is gone. rmdir removes only an
  // empty folder, so it cannot take away anything that was put inside.
  struct Cleanup {
    std::string fallback;
    uid_t user;
    ~Cleanup() {
      ::rmdir(fallback.c_str());
      // Qt's own runtime folder for a user without a name.
      const struct stat info = statOf("/tmp/runtime-");
      // The name does not contain the uid, so the folder is removed only if it belongs to this
      // test's user.
      if (info.st_uid == user && S_ISDIR(info.st_mode)) ::rmdir("/tmp/runtime-");
    }
  } cleanup{fallback, user};

  Options o = other->options();
  // No value takes the variable out of the environment, which differs from an empty one and sends
  // the program to its folder under /tmp.
  o.environment["XDG_RUNTIME_DIR"] = std::nullopt;
  o.environment["QT_LOGGING_RULES"] = "fgx01.remote=true";
  o.output = other->log();
  Child program({other->program(), "--virtual-device", other->capture()}, o);
  const std::string why = fallback +
                          ": belongs to another user (uid 0) (XDG_RUNTIME_DIR is not set; only "
                          "that user or root can remove it: set XDG_RUNTIME_DIR to a private "
                          "folder of yours)";
  EXPECT_TRUE(waitForText(other->log(),
                          "fgx01: FGX01: Remote control is off for this run: fgx01ctl and other "
                          "programs cannot reach the front panel. " +
                              why,
                          program))
      << child_process::fileText(other->log());
  EXPECT_NE(child_process::fileText(other->log())
                .find("fgx01.remote: remote control is off for this run: " + why),
            std::string::npos)
      << child_process::fileText(other->log());

  // The clients need the variable removed too; otherwise they would look in the bench's runtime
  // folder and never meet the foreign one.
  Options client = other->options();
  client.environment["XDG_RUNTIME_DIR"] = std::nullopt;
  const std::string pythonClient = base + "/fgx01_remote.py";
  fs::copy_file(FGX01_PYTHON_CLIENT, pythonClient, fs::copy_options::overwrite_existing);
  ::chmod(pythonClient.c_str(), 0644);
  for (const auto& command :
       {std::vector<std::string>{other->control(), "sine", "2k"},
        std::vector<std::string>{python(), pythonClient, "sine", "2000", "5", "0"}}) {
    const Result refused = child_process::run(command, client, base + "/attempt.log");
    EXPECT_EQ(refused.status, 1) << command[1] << ": " << refused.output;
    EXPECT_NE(refused.output.find(why), std::string::npos) << command[1] << ": " << refused.output;
  }
  // Program and clients must have refused the folder before using it: it is still empty and still
  // root's.
  EXPECT_TRUE(fs::is_empty(fallback)) << "nothing made in it";
  EXPECT_EQ(statOf(fallback).st_uid, 0u);

  // The front panel runs its whole life: past the start-up probe, a termination ends it in order.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(program.running()) << child_process::fileText(other->log());
  program.signal(SIGTERM);
  // This is the raw wait status, so it is split below: only a normal exit with 0 counts, and death
  // by the SIGTERM itself would fail. No value means the program did not end in time.
  const std::optional<int> status = program.wait(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // The settings are written on an orderly end, so the file shows that a run without remote
  // control still finishes properly.
  EXPECT_TRUE(fs::exists(base + "/other/data/Brastel/FGX01/FGX01.ini")) << "settings stored";
}

}  // namespace

}  // namespace fgx01
