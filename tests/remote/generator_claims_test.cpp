/*
 * Checks the claim files by which the programs of one user keep a generator to themselves:
 * key=value lines in a shared folder that count only while their holder keeps the file locked.
 * Several GeneratorClaims on one scratch folder play several programs, and the tests compare the
 * text on disk with what running() and findHolder() read back from it. Other tests write claim
 * files by hand, to get states that take() does not leave behind: stale, unescaped, or not a
 * private file at all.
 */
#include "remote/generator_claims.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "file_status.h"

namespace fgx01 {

namespace {

// The test plays every program itself, so claims made through take() all carry this pid, and the
// tests tell holders apart by their instance.
const std::string kPid = std::to_string(::getpid());

class ClaimsTest : public ::testing::Test {
 public:
  // A fatal failure in SetUp() keeps the test body from running, so no test builds file names on
  // an empty folder path.
  void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
  std::string file(const std::string& name) const { return folder.file(name); }
  // GoogleTest makes a new fixture object for each test, so no test shares this object with
  // another.
  ScratchFolder folder{"fgx01-claims-test"};
};

// The claim file's name and content for a generator: whatever its serial number holds, the file
// stays in the folder, and a reader gets the serial number back as it was.
struct KeyCase {
  const char* situation;
  HidInterfaceInfo generator;
  // The expected name inside the folder, without the folder's path.
  const char* fileName;
  // The escaped form expected after "serial=", while running() must give back
  // generator.serialNumber unescaped.
  const char* serialWritten;
  const char* pathWritten;
};

// GoogleTest finds this by the argument's namespace and prints the situation instead of the
// struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.situation;
}

class ClaimKey : public ClaimsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ClaimKey, NamesOneFileInTheFolderAndReadsBack) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(GeneratorClaims::claimPath(folder.path(), c.generator), file(c.fileName));
  GeneratorClaims claims(folder.path(), 2, "-2");
  const Result<void, ClaimRefusal> taken = claims.take(c.generator);
  ASSERT_TRUE(taken) << taken.reason();
  // The whole listing is compared, so a helper file left behind would fail here as well as a wrong
  // name.
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{c.fileName});
  // The mask drops the file type bits and leaves the permissions. 0600 is also what a later reader
  // asks for: the StrangeClaim table shows a claim with mode 0644 being refused.
  EXPECT_EQ(statOf(file(c.fileName)).st_mode & 0777, 0600u);
  EXPECT_EQ(readText(file(c.fileName)), "pid=" + kPid + "\ninstance=2\nblocks=-2\nserial=" +
                                            c.serialWritten + "\npath=" + c.pathWritten + "\n");
  // claims is still alive here and keeps its lock; without that, running() would leave the file
  // out.
  const std::vector<ClaimHolder> running = GeneratorClaims::running(folder.path());
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].pid, ::getpid());
  EXPECT_EQ(running[0].instance, 2);
  EXPECT_EQ(running[0].blocksSuffix, "-2");
  EXPECT_EQ(running[0].serial, c.generator.serialNumber);
  EXPECT_EQ(running[0].path, c.generator.path);
}

// In these rows letters, digits, dot, underscore and hyphen stay, and other bytes become a percent
// sign with two upper-case hex digits: "1\n2 50%" turns into "1%0A2%2050%25". A raw slash would
// lead out of the folder, a raw line break would end the serial line early, and a raw percent sign
// could not be told from an escape. With the slashes escaped, the dots of "../../etc/x" are plain
// characters of one file name.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaimKey,
    ::testing::Values(KeyCase{"a plain serial number",
                              {.path = "/dev/hidraw3", .serialNumber = "AB12"},
                              "fgx01-generator-sn-AB12.lock",
                              "AB12",
                              "%2Fdev%2Fhidraw3"},
                      KeyCase{"the bytes kept as they are",
                              {.path = "/dev/hidraw3", .serialNumber = "a.b_c-D9"},
                              "fgx01-generator-sn-a.b_c-D9.lock",
                              "a.b_c-D9",
                              "%2Fdev%2Fhidraw3"},
                      KeyCase{"a serial number that climbs out of the folder",
                              {.path = "/dev/hidraw3", .serialNumber = "../../etc/x"},
                              "fgx01-generator-sn-..%2F..%2Fetc%2Fx.lock",
                              "..%2F..%2Fetc%2Fx",
                              "%2Fdev%2Fhidraw3"},
                      KeyCase{"a line break, a space and a percent sign",
                              {.path = "/dev/hidraw3", .serialNumber = "1\n2 50%"},
                              "fgx01-generator-sn-1%0A2%2050%25.lock",
                              "1%0A2%2050%25",
                              "%2Fdev%2Fhidraw3"},
                      KeyCase{"non-ASCII bytes and an equals sign",
                              {.path = "/dev/hidraw3", .serialNumber = "\xC3\x84=\xE2\x82\xAC"},
                              "fgx01-generator-sn-%C3%84%3D%E2%82%AC.lock",
                              "%C3%84%3D%E2%82%AC",
                              "%2Fdev%2Fhidraw3"},
                      KeyCase{"no serial number: the path",
                              {.path = "/dev/hidraw10", .serialNumber = ""},
                              "fgx01-generator-path-%2Fdev%2Fhidraw10.lock",
                              "",
                              "%2Fdev%2Fhidraw10"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      // GoogleTest allows no spaces or punctuation in a parameterized test's name, so the index is
      // used and the situation is shown by PrintTo().
      return "Case" + std::to_string(info.index);
    });

const HidInterfaceInfo kA1{.path = "/dev/hidraw3", .serialNumber = "A1"};
const HidInterfaceInfo kB2{.path = "/dev/hidraw4", .serialNumber = "B2"};

TEST_F(ClaimsTest, AHeldGeneratorIsRefusedWithItsHolderUntilTheHolderGoes) {
  // Held by pointer so that reset() can end the first program in the middle of the test.
  auto first = std::make_unique<GeneratorClaims>(folder.path(), 2, "-2");
  ASSERT_TRUE(first->take(kA1));
  // Taking again what this object already holds must succeed and not run into its own lock.
  EXPECT_TRUE(first->take(kA1)) << "held already by this one";

  GeneratorClaims second(folder.path(), 3, "-3");
  const Result<void, ClaimRefusal> refused = second.take(kA1);
  ASSERT_FALSE(refused);
  // The holder is optional: it is there when somebody has the claim and empty for other refusals,
  // as in StrangeClaim.
  ASSERT_TRUE(refused.failure().holder);
  const ClaimHolder& holder = *refused.failure().holder;
  EXPECT_EQ(holder.pid, ::getpid());
  EXPECT_EQ(holder.instance, 2);
  EXPECT_EQ(holder.blocksSuffix, "-2");
  EXPECT_EQ(holder.serial, "A1");
  EXPECT_EQ(refused.reason(),
            file("fgx01-generator-sn-A1.lock") + ": held by another fgx01 (process " + kPid + ")");
  EXPECT_TRUE(second.take(kB2)) << "another generator is free";

  first.reset();
  EXPECT_TRUE(second.take(kA1)) << "the lock went with its holder";
  // The new holder's lines replace the old ones: instance 2 becomes 3 and blocks -2 becomes -3, in
  // the file of the same name.
  EXPECT_EQ(readText(file("fgx01-generator-sn-A1.lock")),
            "pid=" + kPid + "\ninstance=3\nblocks=-3\nserial=A1\npath=%2Fdev%2Fhidraw3\n");
}

TEST_F(ClaimsTest, AStaleClaimIsNotRunningAndIsTakenOver) {
  const std::string claim = file("fgx01-generator-sn-A1.lock");
  // Well-formed text, but no lock on the file. The path differs from kA1's, so the check after
  // take() also shows that this line was rewritten.
  writeText(claim, "pid=2147483000\ninstance=5\nblocks=-5\nserial=A1\npath=/dev/hidraw9\n");
  // With the mode of a real claim, the missing lock is what sets this file apart from a running
  // program's.
  ASSERT_EQ(::chmod(claim.c_str(), 0600), 0);
  EXPECT_TRUE(GeneratorClaims::running(folder.path()).empty());
  EXPECT_FALSE(findHolder(folder.path(), "A1"));

  GeneratorClaims claims(folder.path(), 1, "");
  const Result<void, ClaimRefusal> taken = claims.take(kA1);
  ASSERT_TRUE(taken) << taken.reason();
  // The whole text is compared because the new one is shorter: with a five-digit pid it has 61
  // bytes against the old 64, so writing over the old text without cutting the file would leave a
  // tail.
  EXPECT_EQ(readText(claim),
            "pid=" + kPid + "\ninstance=1\nblocks=\nserial=A1\npath=%2Fdev%2Fhidraw3\n");
  ASSERT_TRUE(findHolder(folder.path(), "A1"));
  EXPECT_EQ(findHolder(folder.path(), "A1")->instance, 1);
}

// What may stand at a claim file's name instead of a file of the user's own: refused with why,
// nothing followed, nothing changed.
struct StrangeCase {
  const char* situation;
  // Sets up the entry at the claim's name and must also write "keep" to the file "target", which
  // the test reads back for every row. It returns void because the ASSERT macros used in the
  // lambdas return without a value when they fail.
  std::function<void(const std::string& claim, const std::string& folder)> prepare;
  // The text after the claim's path and ": " in the refusal.
  const char* reason;
  // Set for a row that gives a file to another user, which an ordinary user may not do.
  bool needsRoot = false;
};

void PrintTo(const StrangeCase& c, std::ostream* out) {
  *out << c.situation;
}

class StrangeClaim : public ClaimsTest, public ::testing::WithParamInterface<StrangeCase> {};

TEST_P(StrangeClaim, IsRefusedAndLeftAlone) {
  const StrangeCase& c = GetParam();
  // Comes before prepare(), whose chown() would fail without the rights.
  if (c.needsRoot && !canSwitchUser()) GTEST_SKIP() << "needs root to give a file away";
  const std::string claim = file("fgx01-generator-sn-A1.lock");
  c.prepare(claim, folder.path());
  // Taken after prepare() and before take(), so that a difference found later is the work of
  // take().
  const std::vector<std::string> before = namesIn(folder.path());
  // statOf() does not follow links, so for the symbolic link this is the inode of the link itself.
  const struct stat status = statOf(claim);

  GeneratorClaims claims(folder.path(), 1, "");
  const Result<void, ClaimRefusal> refused = claims.take(kA1);
  ASSERT_FALSE(refused);
  // No holder is named, as the refusal comes from the kind of file and not from another program.
  EXPECT_FALSE(refused.failure().holder);
  EXPECT_EQ(refused.reason(), claim + ": " + c.reason);
  EXPECT_EQ(namesIn(folder.path()), before);
  // The same inode as before shows that the entry was not removed and made anew under its old
  // name.
  EXPECT_EQ(statOf(claim).st_ino, status.st_ino);
  EXPECT_EQ(readText(file("target")), "keep") << "nothing written through a link";
  // The reading side must pass over such an entry too, even where its text starts like a claim.
  EXPECT_TRUE(GeneratorClaims::running(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrangeClaim,
    ::testing::Values(StrangeCase{"a symbolic link",
                                  [](const std::string& claim, const std::string& folder) {
                                    // The target is a private file of this user, so a check that
                                    // followed the link would find nothing wrong with it.
                                    writeText(folder + "/target", "keep");
                                    ::chmod((folder + "/target").c_str(), 0600);
                                    ASSERT_EQ(
                                        ::symlink((folder + "/target").c_str(), claim.c_str()), 0);
                                  },
                                  "is a symbolic link; remove it"},
                      StrangeCase{"a file others can read",
                                  [](const std::string& claim, const std::string& folder) {
                                    writeText(folder + "/target", "keep");
                                    // The owner is right here, and it is mode 0644 that makes the
                                    // file not private.
                                    writeText(claim, "pid=1\n");
                                    ::chmod(claim.c_str(), 0644);
                                  },
                                  "is not a private file of this user; remove it"},
                      StrangeCase{"a FIFO",
                                  [](const std::string& claim, const std::string& folder) {
                                    writeText(folder + "/target", "keep");
                                    // Owner and mode are those of a real claim, so the file type
                                    // has to give it away. Opening a FIFO just for reading waits
                                    // for a writer unless O_NONBLOCK is set, and none comes here,
                                    // so such an open would hang the test.
                                    ASSERT_EQ(::mkfifo(claim.c_str(), 0600), 0);
                                  },
                                  "is not a private file of this user; remove it"},
                      StrangeCase{"a file of another user",
                                  [](const std::string& claim, const std::string& folder) {
                                    writeText(folder + "/target", "keep");
                                    writeText(claim, "pid=1\n");
                                    ::chmod(claim.c_str(), 0600);
                                    // The mode is already 0600, which leaves the owner as the one
                                    // difference from a claim of this user.
                                    ASSERT_EQ(::chown(claim.c_str(), kOtherUser, kOtherGroup), 0);
                                  },
                                  "is not a private file of this user; remove it", true}),
    [](const ::testing::TestParamInfo<StrangeCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// The clients' question: which running program holds the generator a user names.
TEST_F(ClaimsTest, TheHolderIsFoundBySerialByPathAndByLink) {
  // Device nodes as files, so that a link has something to point to.
  for (const char* node : {"hidraw7", "hidraw8", "hidraw9"}) writeText(file(node), "");
  ASSERT_EQ(::mkdir(file("by-serial").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(file("hidraw8").c_str(), file("by-serial/B2").c_str()), 0);
  // A relative link is resolved from the folder it stands in, so from by-serial this leads to the
  // hidraw9 one level up.
  ASSERT_EQ(::symlink("../hidraw9", file("by-serial/none").c_str()), 0);

  GeneratorClaims first(folder.path(), 1, "");
  GeneratorClaims second(folder.path(), 2, "-2");
  GeneratorClaims third(folder.path(), 3, "-3");
  ASSERT_TRUE(first.take({.path = file("hidraw7"), .serialNumber = "A1"}));
  ASSERT_TRUE(second.take({.path = file("hidraw8"), .serialNumber = "B2"}));
  ASSERT_TRUE(third.take({.path = file("hidraw9"), .serialNumber = ""}));
  // Carries the pid of a live process but no lock, so a reader that went by the pid alone would
  // count it as a fourth running program.
  writeText(file("fgx01-generator-sn-C3.lock"),
            "pid=" + kPid + "\ninstance=4\nblocks=-4\nserial=C3\npath=%2Fdev%2Fhidraw1\n");
  ::chmod(file("fgx01-generator-sn-C3.lock").c_str(), 0600);

  const std::vector<ClaimHolder> running = GeneratorClaims::running(folder.path());
  ASSERT_EQ(running.size(), 3u) << "the claim nobody holds is left out";
  // Expects the order of the instances. By file name the third would come first, since "path"
  // sorts before "sn".
  for (int n = 0; n < 3; ++n) EXPECT_EQ(running[n].instance, n + 1);

  // A name may be a serial number, a path, or a link to the path: by-serial/none leads to hidraw9,
  // which the third holds without a serial number. The empty name must find nobody, although the
  // third claim's serial is empty too. The bare "hidraw7" finds nobody either, as it is neither a
  // serial number nor the path that was claimed.
  const struct {
    std::string wanted;
    int instance;  // 0: nobody
  } cases[] = {{"A1", 1},
               {"B2", 2},
               {file("hidraw7"), 1},
               {file("by-serial/B2"), 2},
               {file("hidraw9"), 3},
               {file("by-serial/none"), 3},
               {"C3", 0},
               {"D4", 0},
               {"", 0},
               {"hidraw7", 0}};
  for (const auto& c : cases) {
    const std::optional<ClaimHolder> holder = findHolder(folder.path(), c.wanted);
    // 0 can stand for nobody because the instances in this test start at 1.
    EXPECT_EQ(holder ? holder->instance : 0, c.instance) << c.wanted;
  }
  EXPECT_EQ(findHolder(folder.path(), "B2")->blocksSuffix, "-2");
}

TEST_F(ClaimsTest, AClaimWhoseBlocksNameAFolderNamesNoBlocks) {
  // take() accepts this suffix and writes it escaped. The reader turns it back into
  // "/../elsewhere" and drops the whole claim, although its lock is held, so no client gets a
  // suffix that leads to another folder.
  GeneratorClaims odd(folder.path(), 2, "/../elsewhere");
  ASSERT_TRUE(odd.take(kA1));
  EXPECT_EQ(
      readText(file("fgx01-generator-sn-A1.lock")),
      "pid=" + kPid + "\ninstance=2\nblocks=%2F..%2Felsewhere\nserial=A1\npath=%2Fdev%2Fhidraw3\n");
  EXPECT_TRUE(GeneratorClaims::running(folder.path()).empty());
  EXPECT_FALSE(findHolder(folder.path(), "A1"));
}

// A claim written with its path as it is, as a person would write it by hand, reads the same.
TEST_F(ClaimsTest, AValueWrittenUnescapedReadsAsItIs) {
  writeText(file("hidraw3"), "");
  const std::string claim = file("fgx01-generator-sn-AB12.lock");
  // Besides the plain slashes in the path, the file has a key the reader does not know, which must
  // not spoil the others. The pid 4711 shows that the holder's pid is read from the text and not
  // taken from the process with the lock.
  writeText(claim, "pid=4711\ninstance=2\nblocks=-2\nserial=AB12\npath=" + file("hidraw3") +
                       "\nunknown=1\n");
  ASSERT_EQ(::chmod(claim.c_str(), 0600), 0);
  // flock() needs no write access, so a read-only descriptor is enough to play the holder.
  const int holder = ::open(claim.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // An flock() lock belongs to the open file and not to the process, so findHolder(), opening the
  // file itself, sees it as held even from this same process. LOCK_NB makes a lock held elsewhere
  // fail the test instead of blocking it.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const std::optional<ClaimHolder> found = findHolder(folder.path(), file("hidraw3"));
  ::close(holder);
  // Checked only after the close, so that a failure here does not leave the descriptor open.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->pid, 4711);
  EXPECT_EQ(found->instance, 2);
  EXPECT_EQ(found->blocksSuffix, "-2");
  EXPECT_EQ(found->serial, "AB12");
  // The file is still there with the same text; closing its descriptor gave up the lock, and that
  // alone ends the claim.
  EXPECT_FALSE(findHolder(folder.path(), file("hidraw3"))) << "nobody holds it now";
}

TEST_F(ClaimsTest, AFolderThatCannotBeReadHoldsNoClaims) {
  // A missing folder gives an empty list, the same answer as a folder without claims.
  EXPECT_TRUE(GeneratorClaims::running(file("missing")).empty());
  EXPECT_FALSE(findHolder(file("missing"), "A1"));
}

}  // namespace

}  // namespace fgx01
