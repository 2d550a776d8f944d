/*
 * Exercises blocks of 32-bit slots that two parties share through a mapped file: creating and
 * opening them, refusing unsuitable files, and surviving a file that is cut, regrown, replaced or
 * left without room. Most tests open the same path twice, as the program (OpenOrCreate), which
 * repairs the file, and as a client (OpenExisting), which gives up on it. Values then go in
 * through one side and are checked through the other, or through slotInFile, which bypasses the
 * mapping. The order matters in the cut tests: values are written before the cut, because the
 * repair can restore just what the block has already seen.
 */
#include "remote/shared_block.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "../support/recorded_reports.h"
#include "../support/result_value.h"
#include "../support/scratch_files.h"
#include "file_status.h"
#include "tiny_folder.h"

namespace fgx01 {

namespace {

using Mode = SharedBlock::Mode;

// The slot as another process sees it: four bytes of the file, least significant first.
std::int32_t slotInFile(const std::string& path, std::size_t slot) {
  unsigned char bytes[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY);
  // A failed open needs no check of its own: pread on descriptor -1 fails as well, and the count
  // test below catches both.
  const ssize_t got = ::pread(fd, bytes, 4, static_cast<off_t>(4 * slot));
  ::close(fd);
  // A file too short to hold the slot gives -1, which is also a legal slot value, so a test should
  // not use -1 as the value it expects here.
  if (got != 4) return -1;
  // The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24 would
  // overflow an int. The bytes FE FF FF FF give 0xFFFFFFFE, which becomes -2.
  return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                   static_cast<std::uint32_t>(bytes[3]) << 24);
}

// A child process that, for 400 ms, cuts the 400-byte file to nothing and gives it its size
// back, over and over; it exits with 0 unless a cut failed. -1 when it could not start.
pid_t startCutting(const std::string& path) {
  // The parent returns at once with the child's pid, or -1. The child never returns to the test:
  // it leaves through _exit, so no test code or exit handler runs twice.
  const pid_t cutter = ::fork();
  if (cutter != 0) return cutter;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < end) {
    // The length 400 is fixed here, so a caller must open its block with exactly 400 bytes. After
    // each round the file has its full size again but holds zeros.
    if (::truncate(path.c_str(), 0) != 0 || ::truncate(path.c_str(), 400) != 0) ::_exit(1);
  }
  ::_exit(0);
}

// GoogleTest builds a new fixture object for each test, so no test sees the files or the error
// text of another.
class SharedBlockTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with paths built
  // on an empty folder name.
  void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
  ScratchFolder folder{"fgx01-remote-test"};
  // Receives the reason when valueOr turns a failed open into a null pointer.
  std::string error;
};

TEST_F(SharedBlockTest, CreatedOwnerOnlyAndZeroed) {
  const std::string path = folder.file("block");
  // With no umask in force, the mode the block asks for is the mode the file gets, so a wide
  // request could not be hidden by the caller's umask. The umask belongs to the whole process and
  // is put back before the first ASSERT can leave the test.
  const mode_t previous = ::umask(0);
  auto block = valueOr(SharedBlock::open(path, 1000, Mode::OpenOrCreate), error);
  ::umask(previous);
  ASSERT_NE(block, nullptr) << error;
  EXPECT_TRUE(block->created());
  // 1000 bytes at 4 bytes a slot make 250 slots, numbered 0 to 249.
  EXPECT_EQ(block->slotCount(), 250u);
  for (std::size_t slot = 0; slot < 250; ++slot) ASSERT_EQ(block->get(slot), 0);
  const struct stat info = statOf(path);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "even with umask 0";
  EXPECT_EQ(info.st_size, 1000);
}

TEST_F(SharedBlockTest, SecondOpenSharesTheSlotsLittleEndian) {
  const std::string path = folder.file("shared");
  auto first = valueOr(SharedBlock::open(path, 400, Mode::OpenOrCreate), error);
  auto second = valueOr(SharedBlock::open(path, 400, Mode::OpenExisting), error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_FALSE(second->created());
  // A negative value shows that the sign survives the way through the file.
  first->set(7, -2);
  first->set(8, 0x01020304);
  EXPECT_EQ(second->get(7), -2);
  // Slot 8 lies at byte offset 32, least significant byte first.
  unsigned char bytes[4] = {};
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, bytes, 4, 32), 4);
  ::close(fd);
  // 0x01020304 must lie in the file as 04 03 02 01; checking both ends is enough to tell the byte
  // order.
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
}

TEST_F(SharedBlockTest, ASmallFileIsGrownByTheProgramAndRefusedToAClient) {
  const std::string path = folder.file("small");
  {
    // The inner scope closes this block before the file is opened again, so the value read later
    // comes from the file and not from a block still open.
    auto small = valueOr(SharedBlock::open(path, 100, Mode::OpenOrCreate), error);
    ASSERT_NE(small, nullptr);
    small->set(3, 77);
  }
  // A client may not resize the file, so it gets an error that names both sizes. The program,
  // opening the same file next, grows it instead.
  EXPECT_EQ(valueOr(SharedBlock::open(path, 1000, Mode::OpenExisting), error), nullptr);
  EXPECT_EQ(error, path + ": has 100 bytes, fewer than 1000");
  auto grown = valueOr(SharedBlock::open(path, 1000, Mode::OpenOrCreate), error);
  ASSERT_NE(grown, nullptr) << error;
  EXPECT_EQ(statOf(path).st_size, 1000);
  EXPECT_EQ(grown->get(3), 77) << "what the file held stays";
  // Slot 249 starts at byte 996, in the part added by the growth, and so reads as zero.
  EXPECT_EQ(grown->get(249), 0);
}

TEST_F(SharedBlockTest, OpenExistingDoesNotCreate) {
  const std::string path = folder.file("absent");
  EXPECT_EQ(valueOr(SharedBlock::open(path, 400, Mode::OpenExisting), error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // The failed open must not leave an empty file behind.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(SharedBlockTest, IndexesOutsideTheBlockAreHarmless) {
  auto block = valueOr(SharedBlock::open(folder.file("bounds"), 400, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr);
  // 400 bytes hold slots 0 to 99, so 100 is the first index outside. The write is dropped and the
  // read gives 0.
  block->set(100, 5);
  EXPECT_EQ(block->get(100), 0);
  // This index stands for byte offset 2^32, far beyond the mapping.
  EXPECT_EQ(block->get(1u << 30), 0);
}

// Files that must never be used as a block, whoever opens them.
struct RefusedCase {
  const char* situation;
  // Puts the unsuitable object at path and returns false if that fails. The second argument is an
  // existing 8-byte file that the link cases can point to or derive a name from.
  std::function<bool(const std::string& path, const std::string& elsewhere)> make;
  // A part of the expected error text, searched for anywhere after the file name.
  const char* reason;
  // Set where the case must give a file to another user, which an ordinary user may not do.
  bool needsRoot = false;
};

// GoogleTest finds this through the argument's namespace and uses it to describe the parameter in
// messages.
void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.situation;
}

bool makeFile(const std::string& path, mode_t mode, std::size_t size = 1000) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  // The umask narrows the mode passed to open but not the one passed to fchmod. With umask 022,
  // asking open for 0666 would give 0644, and the case would test another mode than it names.
  const bool done = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fchmod(fd, mode) == 0;
  ::close(fd);
  return done;
}

class RefusedBlock : public SharedBlockTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each case is opened in both modes on the same object. The first refusal must therefore leave it
// in place for the second, and the state is compared once both are done.
TEST_P(RefusedBlock, WithTheReasonAndUntouched) {
  const RefusedCase& c = GetParam();
  if (c.needsRoot && !canSwitchUser()) GTEST_SKIP() << "needs root to give a file away";
  const std::string path = folder.file("FGX200Data");
  const std::string elsewhere = folder.file("elsewhere");
  // The target is private and belongs to the user, so a link to it has to be refused for being a
  // link and not for what it leads to.
  ASSERT_TRUE(makeFile(elsewhere, 0600, 8));
  ASSERT_TRUE(c.make(path, elsewhere));
  const struct stat before = statOf(path);
  for (Mode mode : {Mode::OpenOrCreate, Mode::OpenExisting}) {
    error.clear();
    EXPECT_EQ(valueOr(SharedBlock::open(path, 1000, mode), error), nullptr);
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << "names the file: " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  const struct stat after = statOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino) << "still there";
  EXPECT_EQ(after.st_mode, before.st_mode) << "mode left as it was";
  // Had the open followed the link and sized the file, it would now have 1000 bytes.
  EXPECT_EQ(statOf(elsewhere).st_size, 8) << "a link target is never sized";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedBlock,
    ::testing::Values(
        RefusedCase{"readable and writable by everybody",
                    [](const std::string& p, const std::string&) { return makeFile(p, 0666); },
                    "can be reached by other users (mode 0666)"},
        RefusedCase{"readable by the group",
                    [](const std::string& p, const std::string&) { return makeFile(p, 0640); },
                    "(mode 0640)"},
        RefusedCase{"a symbolic link to a private file",
                    [](const std::string& p, const std::string& e) {
                      return ::symlink(e.c_str(), p.c_str()) == 0;
                    },
                    "is a symbolic link"},
        RefusedCase{"a dangling symbolic link",
                    [](const std::string& p, const std::string& e) {
                      // A creating open that followed this link would make a new file at the
                      // target's name.
                      return ::symlink((e + "-absent").c_str(), p.c_str()) == 0;
                    },
                    "is a symbolic link"},
        RefusedCase{
            "a folder",
            [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700) == 0; },
            "cannot be opened"},
        RefusedCase{
            "a FIFO, which must not hang the open",
            [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; },
            "is not a regular file"},
        RefusedCase{"a file of another user",
                    [](const std::string& p, const std::string&) {
                      // Ownership is given away last, after the file has its size and mode, so
                      // that the owner is the one thing wrong with it.
                      return makeFile(p, 0600) && ::chown(p.c_str(), kOtherUser, kOtherGroup) == 0;
                    },
                    "belongs to another user (uid 65534)", true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      // GoogleTest allows no spaces in these names, so the index is used and the situation text is
      // left to PrintTo.
      return "Case" + std::to_string(info.index);
    });

// A block whose file is cut short under it, by the cut's length; the block has 10 pages so that
// some cuts leave whole pages beyond the end (SIGBUS on access) and some only part of one.
struct CutCase {
  off_t length;
};

class CutUnderTheBlock : public SharedBlockTest, public ::testing::WithParamInterface<CutCase> {
 protected:
  // 10000 slots; with 4096-byte pages the last of the 10 pages starts at byte 36864.
  static constexpr std::size_t kSize = 40000;
  // Slot 9990 starts at byte 39960.
  static constexpr std::size_t kFar = 9990;  // in the last page
  // Slot 1 covers bytes 4 to 7, so a cut to 3 loses it while a cut to 4096 keeps it.
  static constexpr std::size_t kNear = 1;
};

// The first access after the cut has to notice it, with or without a fault. A cut to 39999 raises
// no signal, since the last page is still partly backed by the file, yet the size must come back
// to 40000.
TEST_P(CutUnderTheBlock, TheProgramPutsItBackWithTheValuesItSaw) {
  const std::string path = folder.file("ShareDSOData");
  auto block = valueOr(SharedBlock::open(path, kSize, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr) << error;
  block->set(kNear, 11);
  block->set(kFar, 22);
  ASSERT_EQ(::truncate(path.c_str(), GetParam().length), 0);

  EXPECT_EQ(block->get(kFar), 22);
  EXPECT_EQ(block->get(kNear), 11);
  block->set(kFar, 33);
  EXPECT_EQ(statOf(path).st_size, static_cast<off_t>(kSize));
  // Reading through a separate descriptor shows that the write went to the file and not just to
  // memory private to the block.
  EXPECT_EQ(slotInFile(path, kFar), 33) << "the mapping reaches the file again";
  EXPECT_EQ(slotInFile(path, kNear), 11);
  EXPECT_TRUE(block->intact());
  EXPECT_GE(block->repairs(), 1);
  // A client's write reaches the program again.
  auto client = valueOr(SharedBlock::open(path, kSize, Mode::OpenExisting), error);
  ASSERT_NE(client, nullptr) << error;
  client->set(kFar, 44);
  EXPECT_EQ(block->get(kFar), 44);
}

// The client meets the same cuts but must leave the file at its cut length. It goes on answering
// from its own values, so the 6 written after the cut is read back although the block is no longer
// intact.
TEST_P(CutUnderTheBlock, AClientStopsWithoutACrash) {
  const std::string path = folder.file("FGX200Data");
  auto program = valueOr(SharedBlock::open(path, kSize, Mode::OpenOrCreate), error);
  auto client = valueOr(SharedBlock::open(path, kSize, Mode::OpenExisting), error);
  ASSERT_TRUE(program && client) << error;
  client->set(kFar, 5);
  ASSERT_EQ(::truncate(path.c_str(), GetParam().length), 0);
  client->set(kFar, 6);
  EXPECT_FALSE(client->intact());
  EXPECT_EQ(client->get(kFar), 6) << "what it last saw";
  EXPECT_EQ(statOf(path).st_size, GetParam().length) << "a client mends nothing";
}

TEST_P(CutUnderTheBlock, ABatchIsRepeatedWholeAfterTheRepair) {
  const std::string path = folder.file("ShareDSOData");
  auto block = valueOr(SharedBlock::open(path, kSize, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr) << error;
  block->set(kNear, 11);
  block->set(kFar, 22);
  ASSERT_EQ(::truncate(path.c_str(), GetParam().length), 0);

  std::vector<std::int32_t> read;
  block->batch([&](SharedBlock::Slots& slots) {
    // The batch function may run a second time after a repair, so it assigns the whole vector;
    // appending would leave the values of both runs. kSize is a count of bytes and, used as a slot
    // number, lies outside the 10000 slots, so it reads 0.
    read = {slots.get(kFar), slots.get(kNear), slots.get(kSize)};
    slots.set(kNear + 1, 77);
    slots.set(kSize, 88);
  });
  EXPECT_EQ(read, (std::vector<std::int32_t>{22, 11, 0}));
  EXPECT_EQ(statOf(path).st_size, static_cast<off_t>(kSize));
  EXPECT_EQ(slotInFile(path, kNear + 1), 77);
  EXPECT_EQ(slotInFile(path, kFar), 22);
  EXPECT_TRUE(block->intact());
  // Five slot accesses in the batch lead to a single repair.
  EXPECT_EQ(block->repairs(), 1) << "one check for the whole batch";
}

TEST_P(CutUnderTheBlock, AClientsBatchGetsWhatItLastSaw) {
  const std::string path = folder.file("FGX200Data");
  auto program = valueOr(SharedBlock::open(path, kSize, Mode::OpenOrCreate), error);
  auto client = valueOr(SharedBlock::open(path, kSize, Mode::OpenExisting), error);
  ASSERT_TRUE(program && client) << error;
  client->set(kFar, 5);
  ASSERT_EQ(::truncate(path.c_str(), GetParam().length), 0);
  // Filled inside the batch, which has no return value of its own to hand the reading out.
  std::int32_t far = 0;
  client->batch([&](SharedBlock::Slots& slots) {
    slots.set(kNear, 6);
    far = slots.get(kFar);
  });
  EXPECT_FALSE(client->intact());
  EXPECT_EQ(far, 5);
  EXPECT_EQ(client->get(kNear), 6) << "what it last wrote";
  EXPECT_EQ(statOf(path).st_size, GetParam().length) << "a client mends nothing";
}

// The lengths cover an empty file, an end inside slot 0, an end exactly on a page boundary, the
// loss of the last byte alone, and an end in the middle of a page and of a slot: 20002 falls
// inside slot 5000, which covers bytes 20000 to 20003.
INSTANTIATE_TEST_SUITE_P(Lengths, CutUnderTheBlock,
                         ::testing::Values(CutCase{0}, CutCase{3}, CutCase{4096}, CutCase{39999},
                                           CutCase{20002}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                           return "To" + std::to_string(info.param.length);
                         });

// A cut that another process grows back before the program's next access raises nothing and
// leaves no short file: the pages it emptied hold zeros, which must not read as new values.
struct RegrowCase {
  const char* situation;
  std::size_t size;
  // The length the file is cut to before it is grown back to its full size.
  off_t cut;
  std::vector<std::size_t> emptied;  // slots the cut empties
  std::vector<std::size_t> kept;     // slots it leaves
};

void PrintTo(const RegrowCase& c, std::ostream* out) {
  *out << c.situation;
}

class CutAndGrownBack : public SharedBlockTest, public ::testing::WithParamInterface<RegrowCase> {};

TEST_P(CutAndGrownBack, TheProgramPutsTheEmptiedPagesBack) {
  // The regrown file has its old size, so the size tells nothing; the test needs a file system
  // that reports the emptied ranges as holes.
  if (!seesHoles(folder.path())) GTEST_SKIP() << "the file system shows no holes";
  const RegrowCase& c = GetParam();
  const std::string path = folder.file("FGX200Data");
  auto program = valueOr(SharedBlock::open(path, c.size, Mode::OpenOrCreate), error);
  ASSERT_NE(program, nullptr) << error;
  for (const auto& slots : {c.emptied, c.kept}) {
    // Adding 100 keeps each value different from zero and from its neighbours, so an emptied page
    // or a mixed-up slot shows.
    for (const std::size_t slot : slots) program->set(slot, static_cast<std::int32_t>(slot + 100));
  }
  RecordedReports reports;
  ASSERT_EQ(::truncate(path.c_str(), c.cut), 0);
  // Growing the file back makes the bytes after the cut read as zero without bringing back what
  // they held.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0);

  for (const std::size_t slot : c.emptied) {
    // The read comes before the look into the file, because it is the program's access that
    // triggers the repair.
    EXPECT_EQ(program->get(slot), static_cast<std::int32_t>(slot + 100)) << "slot " << slot;
    EXPECT_EQ(slotInFile(path, slot), static_cast<std::int32_t>(slot + 100)) << "slot " << slot;
  }
  for (const std::size_t slot : c.kept) {
    EXPECT_EQ(slotInFile(path, slot), static_cast<std::int32_t>(slot + 100)) << "slot " << slot;
  }
  // One cut gives one report, even where it emptied two pages.
  ASSERT_EQ(reports.reports().size(), 1u);
  EXPECT_NE(reports.reports()[0].what.find(path + " was cut and grown back"), std::string::npos)
      << reports.reports()[0].what;
  EXPECT_TRUE(program->intact());

  // Once put back, what a client writes there reaches the program as ever.
  auto client = valueOr(SharedBlock::open(path, c.size, Mode::OpenExisting), error);
  ASSERT_NE(client, nullptr) << error;
  // A zero written by a client is a real value and must not be mistaken for an emptied page, which
  // would bring back the old value, such as 101 for slot 1.
  client->set(c.emptied.front(), 0);
  EXPECT_EQ(program->get(c.emptied.front()), 0);
  EXPECT_EQ(reports.reports().size(), 1u);
}

// In the second case slot 1023 ends at byte 4095 and slot 1024 starts at 4096, so they lie on
// either side of the cut; slot 2499 is the last of the block.
INSTANTIATE_TEST_SUITE_P(
    Table, CutAndGrownBack,
    ::testing::Values(RegrowCase{"a one-page block cut to nothing", 1000, 0, {1, 2, 5, 249}, {}},
                      RegrowCase{
                          "three pages cut after the first", 10000, 4096, {1024, 2499}, {1, 1023}}),
    [](const ::testing::TestParamInfo<RegrowCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// What a block does on a file system with no room left for its page, seen from inside a child
// process that has the tiny file system.
TEST_F(SharedBlockTest, WithoutRoomForItsPageTheProgramWaitsAndAClientStopsSayingWhy) {
  const std::string tiny = folder.path();
  // The function runs in a child process, where a failed EXPECT would not count in this one. It
  // therefore writes all it sees into one text, which is compared as a whole at the end.
  const std::optional<std::string> seen = inTinyFolder(tiny, 16384, [&tiny] {
    std::ostringstream out;
    std::string error;
    const std::string path = tiny + "/FGX200Data";
    auto program = valueOr(SharedBlock::open(path, 1000, Mode::OpenOrCreate), error);
    auto client = valueOr(SharedBlock::open(path, 1000, Mode::OpenExisting), error);
    if (!program) return "not opened: " + error;
    if (!client) return "client not opened: " + error;
    // The file system is filled after both opens and before the first write, so the block exists
    // but its page finds no room. The result serves below as the filler's length.
    const off_t filled = fillUp(tiny);
    RecordedReports reports;
    program->set(5, 56);
    // The second write fails in the same way but must not add a second report.
    program->set(5, 57);
    std::size_t said = 0;
    // Remembers how many reports were already written out, so each call adds just the new ones and
    // the text shows which step caused them.
    const auto newReports = [&] {
      for (; said < reports.reports().size(); ++said) {
        out << "\nreport: " << reports.reports()[said].what;
      }
    };
    // Since C++17 the operands of << are evaluated from left to right, so the read happens before
    // intact is asked.
    out << "program: " << program->get(5) << " intact " << program->intact();
    newReports();
    out << "\nclient: " << client->get(5) << " intact " << client->intact() << " "
        << client->whyStopped();
    newReports();
    // Room again: the next access reaches the file.
    if (::truncate((tiny + "/filler").c_str(), filled - 4096) != 0) return std::string("no cut");
    // With the filler one 4096-byte page shorter, this write finds room, and the report that the
    // block is reached again follows it.
    program->set(5, 58);
    out << "\nfile: " << slotInFile(path, 5);
    newReports();
    return out.str();
  });
  if (!seen) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = tiny + "/FGX200Data";
  // The program reads back 57, its own last write, while the client reads 0, because that value
  // never reached the file they share.
  EXPECT_EQ(*seen,
            "program: 57 intact 1\n"
            "report: " +
                path +
                ": no room for its pages in its folder: No space left on device; remote "
                "control waits until there is room\n"
                "client: 0 intact 0 " +
                path +
                ": no room for its pages in its folder: No space left on device\n"
                "report: " +
                path +
                ": no room for its pages in its folder: No space left on device; the "
                "block is no longer used\n"
                "file: 58\n"
                "report: " +
                path + " is reached again");
}

// takeIf compares a slot with the given value and, on a match, sets it to 0 in the same step.
// Either side can take a value, and whoever comes second finds 0 and gets false.
TEST_F(SharedBlockTest, OfTwoThatTakeTheSameValueOnlyOneGetsIt) {
  const std::string path = folder.file("MXS200Data");
  auto program = valueOr(SharedBlock::open(path, 400, Mode::OpenOrCreate), error);
  auto client = valueOr(SharedBlock::open(path, 400, Mode::OpenExisting), error);
  ASSERT_TRUE(program && client) << error;
  client->set(0, 15);
  EXPECT_TRUE(program->takeIf(0, 15));
  EXPECT_FALSE(client->takeIf(0, 15)) << "taken already";
  EXPECT_EQ(slotInFile(path, 0), 0);

  client->set(0, 16);
  EXPECT_TRUE(client->takeIf(0, 16));
  EXPECT_FALSE(program->takeIf(0, 16)) << "taken back before the program came";

  client->set(0, 17);
  // A mismatch must leave the slot alone, or a new value would be lost to someone waiting for an
  // old one.
  EXPECT_FALSE(program->takeIf(0, 16)) << "another value stays";
  EXPECT_EQ(slotInFile(path, 0), 17);
  EXPECT_EQ(program->get(0), 17);
}

TEST_F(SharedBlockTest, BlocksInMemoryWorkAndReachNoFile) {
  auto block = valueOr(SharedBlock::inMemory("FGX200Data", 1000, "the folder is not ours"), error);
  ASSERT_NE(block, nullptr) << error;
  EXPECT_EQ(block->unreachableBecause(), "the folder is not ours");
  EXPECT_EQ(block->slotCount(), 250u);
  block->set(5, 56);
  EXPECT_EQ(block->get(5), 56);
  EXPECT_TRUE(block->takeIf(5, 56));
  EXPECT_EQ(block->get(5), 0);
  EXPECT_TRUE(block->intact());
  // A block in memory has no file to remove, and the call must cope with that.
  block->unlinkName();
  EXPECT_EQ(::access("FGX200Data (in memory)", F_OK), -1);
  auto inFile =
      valueOr(SharedBlock::open(folder.file("FGX200Data"), 1000, Mode::OpenOrCreate), error);
  ASSERT_NE(inFile, nullptr) << error;
  // An empty reason marks a block that other processes can reach.
  EXPECT_EQ(inFile->unreachableBecause(), "");
}

TEST_F(SharedBlockTest, AnotherProcessCuttingItOverAndOverCrashesNothing) {
  const std::string path = folder.file("MXS200Data");
  auto block = valueOr(SharedBlock::open(path, 400, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr) << error;
  const pid_t cutter = startCutting(path);
  ASSERT_GE(cutter, 0);
  int status = 0;
  std::int32_t value = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended, so
  // the loop lasts as long as the cutting and leaves the status filled in.
  while (::waitpid(cutter, &status, WNOHANG) == 0) {
    block->set(10, ++value);
    block->get(0);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Values written during the cutting may be lost, so the lasting result is checked with a write
  // made after the child has ended.
  block->set(10, 12345);
  EXPECT_EQ(block->get(10), 12345);
  EXPECT_EQ(slotInFile(path, 10), 12345);
  EXPECT_TRUE(block->intact());
}

// The program's poll threads and its GUI thread share a block.
TEST_F(SharedBlockTest, TwoThreadsWhileAnotherProcessCutsIt) {
  const std::string path = folder.file("MXS200Data");
  auto block = valueOr(SharedBlock::open(path, 400, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr) << error;
  // Forked before the second thread starts, so the child is a copy of a process with one thread.
  const pid_t cutter = startCutting(path);
  ASSERT_GE(cutter, 0);
  std::atomic<bool> cutting = true;
  // Needs no atomic: the other thread alone writes it, and this one reads it after the join.
  std::int32_t batches = 0;
  std::thread other([&] {
    while (cutting) {
      ++batches;
      block->batch([&](SharedBlock::Slots& slots) {
        slots.get(0);
        // Slots 20 to 29 belong to this thread and slot 10 to the other, so the two write to
        // different slots of the same block.
        for (std::size_t slot = 20; slot < 30; ++slot) slots.set(slot, batches);
      });
    }
  });
  int status = 0;
  std::int32_t value = 0;
  while (::waitpid(cutter, &status, WNOHANG) == 0) {
    block->set(10, ++value);
    block->get(20);
  }
  cutting = false;
  // The join comes before the first ASSERT, since leaving the test with a thread still joinable
  // would end the whole process.
  other.join();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(block->intact());
  // Each round of the child ends by growing the file back, so 400 is the size it leaves.
  EXPECT_EQ(statOf(path).st_size, 400);
  EXPECT_GT(batches, 0);
  // A cut and a regrowth between a write and its check leave nothing to see, so only what comes
  // after the cuts is certain to stay.
  block->set(10, 12345);
  block->batch([](SharedBlock::Slots& slots) {
    for (std::size_t slot = 20; slot < 30; ++slot) slots.set(slot, 777);
  });
  EXPECT_EQ(slotInFile(path, 10), 12345);
  for (std::size_t slot = 20; slot < 30; ++slot) EXPECT_EQ(slotInFile(path, slot), 777) << slot;
}

TEST_F(SharedBlockTest, AReplacedFileIsNeitherFollowedNorRemoved) {
  const std::string path = folder.file("FGX200Data");
  auto block = valueOr(SharedBlock::open(path, 1000, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr) << error;
  block->set(1, 3);
  const std::string replacement = folder.file("replacement");
  // The replacement is private and has the right size, so nothing but its identity tells it from
  // the program's own file.
  ASSERT_TRUE(makeFile(replacement, 0600));
  ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
  block->set(2, 4);
  // The mapping still belongs to the old file, which lives on without a name, so its values remain
  // readable.
  EXPECT_EQ(block->get(1), 3);
  EXPECT_EQ(slotInFile(path, 2), 0) << "the new file is not the program's";
  block->unlinkName();
  EXPECT_EQ(::access(path.c_str(), F_OK), 0) << "only its own file is removed";
}

TEST_F(SharedBlockTest, ASignalThatIsNoAccessFaultStillEndsTheProcess) {
  // The handler keeps SIGBUS for faults in blocks; anything else meets the usual action.
  auto block =
      valueOr(SharedBlock::open(folder.file("FGX200Data"), 1000, Mode::OpenOrCreate), error);
  ASSERT_NE(block, nullptr);
  // The child inherits the installed handler, so the signal can be tried there without ending the
  // test run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::raise(SIGBUS);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A swallowed signal would let the child reach _exit(0), the one ending that fails here. Death
  // by the signal and a nonzero exit status both count as ended.
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
      << "a sent SIGBUS is not swallowed";
}

}  // namespace

}  // namespace fgx01
