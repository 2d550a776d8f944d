/*
 * Checks against real files in scratch folders which folder the shared blocks go to, who may own
 * it, and what a start creates, takes over, clears or refuses. The folder suites hand a prepared
 * situation to remoteBlockFolder or RemoteBlocks::openFor; the RemoteBlocksTest suites give a
 * folder straight to openIn and so bypass that choice. Several running programs are mostly several
 * RemoteBlocks objects in this one process, told apart by their lock files, and destroying one
 * stands for an orderly exit. Only the killed program is a forked child, because its files must
 * stay behind. A refused start shows as nullptr, with the reason in error.
 */
#include "remote/remote_blocks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "../support/recorded_reports.h"
#include "../support/result_value.h"
#include "../support/scratch_files.h"
#include "file_status.h"

namespace fgx01 {

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone. The tests ask
// about the name in the folder, not about what it leads to.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// instead of throwing.
std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A slot of a block file as a client reads it; -1 when it cannot be read.
std::int32_t slotOf(const std::string& block, std::size_t slot) {
  // Goes through a descriptor of its own and not through SharedBlock, so the value comes from the
  // file itself. A slot that really holds -1 looks the same as a failed read.
  std::int32_t value = -1;
  const int fd = ::open(block.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Slots are 4 bytes wide: slot 2 is read at byte offset 8. A slot past the end of the file gives
  // a short read and so -1.
  const bool read = ::pread(fd, &value, sizeof value, static_cast<off_t>(4 * slot)) == 4;
  ::close(fd);
  return read ? value : -1;
}

// The effective uid, because new files belong to it and the fallback folder carries it in its
// name: for uid 1000 that is fgx01-1000.
const std::string kUid = std::to_string(::geteuid());

// The folder rule, with the value of XDG_RUNTIME_DIR and the fallback's base given.
struct FolderCase {
  const char* situation;
  // Prepares the base folder; returns the XDG_RUNTIME_DIR value to use (nullptr: not set).
  std::function<std::optional<std::string>(const std::string& base)> prepare;
  // For the fallback this is "fgx01-" plus the uid, which also proves that the given base was used
  // and not /tmp.
  std::optional<std::string> expectedFolder;  // relative to base; nullopt when refused
  // Looked for as a part of the reason, so a case may leave out the path in front or the advice
  // behind. Accepted cases leave it empty, and it is not read for them.
  const char* reason = "";
  bool needsRoot = false;
};

// GoogleTest finds this by the argument's type and prints the situation beside the test, whose own
// name is just a number.
void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.situation;
}

class BlockFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BlockFolder, FoundOrRefusedWithTheReason) {
  const FolderCase& c = GetParam();
  if (c.needsRoot && !canSwitchUser()) GTEST_SKIP() << "needs root to give a folder away";
  ScratchFolder base{"fgx01-remote-test"};
  ASSERT_FALSE(base.path().empty());
  // Kept in a variable because the call below receives a pointer into this string.
  const std::optional<std::string> runtime = c.prepare(base.path());
  const Result<std::string> folder =
      remoteBlockFolder(runtime ? runtime->c_str() : nullptr, base.path());
  // The streamed *folder is evaluated only when the expectation fails, which is when there is a
  // value to print; the same holds for reason() in the accepted branch.
  if (!c.expectedFolder) {
    EXPECT_FALSE(folder) << *folder;
    EXPECT_NE(folder.reason().find(c.reason), std::string::npos) << folder.reason();
    return;
  }
  ASSERT_TRUE(folder) << folder.reason();
  EXPECT_EQ(*folder, base.file(*c.expectedFolder));
  // An accepted folder must meet the same conditions whether it was found or just made: a
  // directory, mode exactly 0700, owned by the effective user.
  const struct stat info = statOf(*folder);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

// mkdir's mode is cut by the umask but chmod's is not, so the second call is what yields exactly
// 0755 or 0750. The path comes back as an optional, so that a case can return it directly as its
// XDG_RUNTIME_DIR value.
std::optional<std::string> folderWithMode(const std::string& path, mode_t mode) {
  ::mkdir(path.c_str(), 0700);
  ::chmod(path.c_str(), mode);
  return path;
}

// In the cases below, returning nullopt makes the rule look at the fallback under the base, and
// returning a path makes it judge that path. A set but unusable absolute path is refused; it does
// not lead to the fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockFolder,
    ::testing::Values(
        FolderCase{"the runtime folder",
                   [](const std::string& b) { return folderWithMode(b + "/run", 0700); }, "run"},
        FolderCase{"no runtime folder: the fallback is made",
                   [](const std::string&) -> std::optional<std::string> { return std::nullopt; },
                   "fgx01-" + kUid},
        FolderCase{"a relative runtime folder counts as none",
                   [](const std::string&) -> std::optional<std::string> { return "run"; },
                   "fgx01-" + kUid},
        FolderCase{"an empty runtime folder counts as none",
                   [](const std::string&) -> std::optional<std::string> { return ""; },
                   "fgx01-" + kUid},
        FolderCase{"the fallback as left by an earlier run",
                   [](const std::string& b) -> std::optional<std::string> {
                     // The returned path is dropped on purpose: returning it would present the
                     // fallback as the runtime folder.
                     folderWithMode(b + "/fgx01-" + kUid, 0700);
                     return std::nullopt;
                   },
                   "fgx01-" + kUid},
        FolderCase{"a runtime folder others can enter",
                   [](const std::string& b) { return folderWithMode(b + "/run", 0755); },
                   std::nullopt, "has mode 0755, not 0700 (the folder XDG_RUNTIME_DIR names)"},
        FolderCase{"a runtime folder that does not exist",
                   [](const std::string& b) -> std::optional<std::string> { return b + "/none"; },
                   std::nullopt, "/none: No such file or directory"},
        FolderCase{"a runtime folder that is a link to a private folder",
                   [](const std::string& b) -> std::optional<std::string> {
                     // The target would pass by itself, with mode 0700 and the right owner, so the
                     // link is the one thing left to refuse.
                     folderWithMode(b + "/real", 0700);
                     ::symlink((b + "/real").c_str(), (b + "/run").c_str());
                     return b + "/run";
                   },
                   std::nullopt, "/run: is a symbolic link"},
        FolderCase{"a runtime folder that is a file",
                   [](const std::string& b) -> std::optional<std::string> {
                     // The temporary stream closes at the end of this statement, so the file is
                     // complete before the rule looks at it.
                     std::ofstream(b + "/run") << "x";
                     return b + "/run";
                   },
                   std::nullopt, "/run: is not a folder"},
        FolderCase{"a fallback others can read",
                   [](const std::string& b) -> std::optional<std::string> {
                     // Mode 0750 lets the group in, which is enough for a refusal even though the
                     // folder belongs to the user.
                     folderWithMode(b + "/fgx01-" + kUid, 0750);
                     return std::nullopt;
                   },
                   std::nullopt, "has mode 0750, not 0700 (XDG_RUNTIME_DIR is not set"},
        FolderCase{"a fallback that is a link",
                   [](const std::string& b) -> std::optional<std::string> {
                     folderWithMode(b + "/mine", 0700);
                     ::symlink((b + "/mine").c_str(), (b + "/fgx01-" + kUid).c_str());
                     return std::nullopt;
                   },
                   std::nullopt, "is a symbolic link"},
        FolderCase{"a fallback that another user made first",
                   [](const std::string& b) -> std::optional<std::string> {
                     // The mode stays 0700, so the owner alone decides this case.
                     folderWithMode(b + "/fgx01-" + kUid, 0700);
                     ::chown((b + "/fgx01-" + kUid).c_str(), kOtherUser, kOtherGroup);
                     return std::nullopt;
                   },
                   std::nullopt, "belongs to another user (uid 65534)", true},
        FolderCase{"a link another user put at the fallback's name",
                   [](const std::string& b) -> std::optional<std::string> {
                     // The target keeps the test's own user; lchown below gives away the link
                     // itself, where chown would follow it and change the target. The expected
                     // reason names the owner and not the link, so the owner is reported first.
                     folderWithMode(b + "/theirs", 0700);
                     ::symlink((b + "/theirs").c_str(), (b + "/fgx01-" + kUid).c_str());
                     ::lchown((b + "/fgx01-" + kUid).c_str(), kOtherUser, kOtherGroup);
                     return std::nullopt;
                   },
                   std::nullopt,
                   "belongs to another user (uid 65534) (XDG_RUNTIME_DIR is not set; "
                   "only that user or root can remove it",
                   true},
        FolderCase{"a runtime folder of another user",
                   [](const std::string& b) -> std::optional<std::string> {
                     folderWithMode(b + "/run", 0700);
                     ::chown((b + "/run").c_str(), kOtherUser, kOtherGroup);
                     return b + "/run";
                   },
                   std::nullopt, "belongs to another user (uid 65534)", true}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
      // Test names may hold only letters, digits and underscores, so the position is used instead
      // of the situation's text. Counting starts at 0: Case5 is the runtime folder others can
      // enter.
      return "Case" + std::to_string(info.index);
    });

// A folder rule that names something of another user's: the user cannot take it away (not from
// the sticky /tmp, at least), so the program runs without remote control instead of not at all.
// Anything of the user's own that is wrong stops the start as ever.
struct ForeignCase {
  const char* situation;
  // Prepares the base folder; returns the XDG_RUNTIME_DIR value to use (nullptr: not set).
  std::function<std::optional<std::string>(const std::string& base)> prepare;
  const char* reason;  // empty: the start fails
};

void PrintTo(const ForeignCase& c, std::ostream* out) {
  *out << c.situation;
}

class ForeignFolder : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignFolder, CostsOnlyTheRemoteControl) {
  const ForeignCase& c = GetParam();
  // Applies to the whole table, so the case with the user's own folder is skipped too when the
  // test cannot switch users.
  if (!canSwitchUser()) GTEST_SKIP() << "needs root to give a folder away";
  ScratchFolder base{"fgx01-remote-test"};
  ASSERT_FALSE(base.path().empty());
  const std::optional<std::string> runtime = c.prepare(base.path());
  // The path the rule judges: the runtime folder if one is given, otherwise the fallback. It
  // begins the expected reason and is compared before and after the start.
  const std::string named = runtime ? *runtime : base.file("fgx01-" + kUid);
  const struct stat before = statOf(named);
  // Has to exist before openFor is called, since the reports checked at the end are made during
  // that call.
  RecordedReports reports;
  std::string error;
  auto blocks =
      valueOr(RemoteBlocks::openFor(runtime ? runtime->c_str() : nullptr, base.path(), ""), error);
  // The user's own folder with the wrong mode: the start gives no object at all, unlike the
  // foreign cases, which give a working object without remote control.
  if (std::string(c.reason).empty()) {
    EXPECT_EQ(blocks, nullptr);
    return;
  }
  ASSERT_NE(blocks, nullptr) << error;
  // rfind with position 0 yields 0 only when the text starts with the given string, so whatever
  // follows the reason is left open here.
  EXPECT_EQ(blocks->offBecause().rfind(named + ": " + c.reason, 0), 0u) << blocks->offBecause();
  // With remote control off, firstInstance() is false, whereas each opened instance answers true,
  // even number 2 or 3.
  EXPECT_FALSE(blocks->firstInstance());
  // The blocks must still store values although no client can reach them: slot 5 gives back the 56
  // written to it, and each block carries the reason for being unreachable.
  for (SharedBlock* block : {&blocks->FGX200Data(), &blocks->MXS200Data()}) {
    EXPECT_EQ(block->unreachableBecause(), blocks->offBecause());
    block->set(5, 56);
    EXPECT_EQ(block->get(5), 56) << "the pollers work as ever";
  }
  EXPECT_EQ(blocks->ShareDSOData().size(), 40000u);
  // Destroyed before the second stat, so that the comparison covers the shutdown as well as the
  // start.
  blocks.reset();
  const struct stat after = statOf(named);
  EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
  // Adding or removing an entry would update a directory's modification time, so an equal time
  // speaks for an untouched folder.
  EXPECT_EQ(after.st_mtime, before.st_mtime) << "nothing made in it";
  ASSERT_GE(reports.reports().size(), 2u);
  // The advice depends on how the folder was chosen: with XDG_RUNTIME_DIR set the report just
  // names that variable as the source, without it the user is told to set it.
  EXPECT_EQ(reports.reports().back().what,
            "remote control is off for this run: " + named + ": " + c.reason +
                std::string(runtime ? " (the folder XDG_RUNTIME_DIR names)"
                                    : " (XDG_RUNTIME_DIR is not set; only that user or root can "
                                      "remove it: set XDG_RUNTIME_DIR to a private folder of "
                                      "yours)"));
}

// Works for the fallback and the runtime folder alike. Making the folder first with 0700 leaves
// the foreign owner as its one fault.
std::optional<std::string> givenAway(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  ::lchown(path.c_str(), kOtherUser, kOtherGroup);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignFolder,
    ::testing::Values(ForeignCase{"the fallback made first by another user",
                                  [](const std::string& b) -> std::optional<std::string> {
                                    givenAway(b + "/fgx01-" + kUid);
                                    return std::nullopt;
                                  },
                                  "belongs to another user (uid 65534)"},
                      ForeignCase{"a file of another user at the fallback's name",
                                  [](const std::string& b) -> std::optional<std::string> {
                                    // A plain file would also fail the folder check, but the
                                    // expected reason is the owner: a foreign thing of another
                                    // type still costs only the remote control.
                                    std::ofstream(b + "/fgx01-" + kUid) << "x";
                                    ::chown((b + "/fgx01-" + kUid).c_str(), kOtherUser,
                                            kOtherGroup);
                                    return std::nullopt;
                                  },
                                  "belongs to another user (uid 65534)"},
                      ForeignCase{"a runtime folder of another user (su keeps XDG_RUNTIME_DIR)",
                                  [](const std::string& b) { return givenAway(b + "/run"); },
                                  "belongs to another user (uid 65534)"},
                      ForeignCase{"a fallback of the user's own that others can read",
                                  [](const std::string& b) -> std::optional<std::string> {
                                    // The counterpart to the cases above: the user can repair this
                                    // folder, so the start fails instead of going on without
                                    // remote control.
                                    folderWithMode(b + "/fgx01-" + kUid, 0750);
                                    return std::nullopt;
                                  },
                                  ""}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST(BlockFolder, TheFallbackIsPrivateWhateverTheUmask) {
  // With 0777 a plain mkdir would leave mode 0000, and with 0000 it takes over whatever mode it is
  // given. Both ends must come out as 0700.
  for (const mode_t mask : {0000, 0022, 0777}) {
    ScratchFolder base{"fgx01-remote-test"};
    ASSERT_FALSE(base.path().empty());
    // The umask belongs to the whole process, so it is changed just around the call and restored
    // before an assertion can leave the loop.
    const mode_t previous = ::umask(mask);
    const Result<std::string> folder = remoteBlockFolder(nullptr, base.path());
    ::umask(previous);
    ASSERT_TRUE(folder) << folder.reason();
    EXPECT_EQ(statOf(*folder).st_mode & 0777, 0700u) << "umask " << mask;
  }
}

// A pure text check without files: a fixed first line, then the reason unchanged on the next.
TEST(BlockFolder, TheBoxNamesTheFileAndTheCause) {
  EXPECT_EQ(remoteBlocksFailureText("/run/user/1000/FGX200Data: is a symbolic link; remove it"),
            "Error creating memory mapped file\n"
            "/run/user/1000/FGX200Data: is a symbolic link; remove it");
}

// The members are public because free functions such as killedWithAPendingCommand prepare the
// folder through a reference to the fixture. The folder is a member and so outlives blocks held in
// a test body, which still have files to remove when they are destroyed.
class RemoteBlocksTest : public ::testing::Test {
 public:
  // A fatal failure here keeps the test body from running, so no test works with an empty path.
  void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
  std::string path(const char* name) const { return folder.file(name); }
  ScratchFolder folder{"fgx01-remote-test"};
  std::string error;
};

TEST_F(RemoteBlocksTest, CreatedInOrderAndRemovedAtExitByTheFirstInstance) {
  {
    // The enclosing scope is the program's life: its end destroys the blocks, and the checks after
    // it see what an orderly exit leaves.
    auto blocks = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
    ASSERT_NE(blocks, nullptr) << error;
    EXPECT_TRUE(blocks->firstInstance());
    EXPECT_FALSE(blocks->leftoversCleared());
    // Sizes count slots, not bytes: 1000 slots of 4 bytes each.
    EXPECT_EQ(blocks->FGX200Data().size(), 1000u);
    EXPECT_EQ(blocks->ShareDSOData().size(), 40000u);
    EXPECT_EQ(blocks->MXS200Data().size(), 400u);
    for (const char* name : {"FGX200Data", "ShareDSOData", "MXS200Data", "fgx01.lock"}) {
      EXPECT_EQ(statOf(path(name)).st_mode & 0777, 0600u) << name;
    }
    // The lock file holds the pid in decimal and a newline: a process 4242 writes "4242\n".
    EXPECT_EQ(contents(path("fgx01.lock")), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(RemoteBlocks::runningProgram(folder.path()), ::getpid());

    // Both objects live in one process, so the lock must also keep out a second holder within it.
    // Classic fcntl record locks would not, as a process never conflicts with itself.
    auto second = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->instance(), 2) << "a second program has blocks of its own";
    blocks->FGX200Data().set(1, 3);
    EXPECT_EQ(second->FGX200Data().get(1), 0);
    // Ended while the first still runs, to show that an exit removes the files of its own instance
    // and no others.
    second.reset();
    EXPECT_TRUE(exists(path("FGX200Data"))) << "the second program removes nothing";
    EXPECT_TRUE(exists(path("fgx01.lock")));
  }
  for (const char* name : {"FGX200Data", "ShareDSOData", "MXS200Data", "fgx01.lock"}) {
    EXPECT_FALSE(exists(path(name))) << name;
  }
  EXPECT_FALSE(RemoteBlocks::runningProgram(folder.path()));
}

TEST_F(RemoteBlocksTest, SuffixesKeepRunsApart) {
  // With equal suffixes the second would become instance 2. Different suffixes give each run its
  // own lock, so both are first. The suffix ends a block's name but stands before ".lock".
  auto one = valueOr(RemoteBlocks::openIn(folder.path(), "-one"), error);
  auto two = valueOr(RemoteBlocks::openIn(folder.path(), "-two"), error);
  ASSERT_TRUE(one && two) << error;
  EXPECT_TRUE(one->firstInstance());
  EXPECT_TRUE(two->firstInstance());
  EXPECT_TRUE(exists(path("FGX200Data-one")));
  EXPECT_TRUE(exists(path("fgx01-two.lock")));
}

TEST_F(RemoteBlocksTest, ABlockRefusedStopsTheStartAndLeavesNothingBehindButClientFiles) {
  // A client prepared the generator block; the mailbox is a link: the start fails.
  {
    // The client's block closes at the end of this scope and its file stays, so the start finds
    // the block without a lock file beside it.
    auto client = valueOr(
        SharedBlock::open(path("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate), error);
    ASSERT_NE(client, nullptr);
    client->set(1, 1);
  }
  // The target exists, so the refusal is due to the link and not to a missing file.
  ASSERT_EQ(::symlink("/dev/null", path("MXS200Data").c_str()), 0);
  EXPECT_EQ(valueOr(RemoteBlocks::openIn(folder.path(), ""), error), nullptr);
  EXPECT_EQ(error, path("MXS200Data") + ": is a symbolic link; remove it");
  EXPECT_FALSE(exists(path("ShareDSOData"))) << "created by the start, so removed";
  EXPECT_FALSE(exists(path("fgx01.lock")));
  EXPECT_TRUE(exists(path("FGX200Data"))) << "the client's block stays";
}

// A command in the generator block when a program starts: replayed or not, by what the folder
// says about the run before.
struct StartCase {
  const char* situation;
  // Leaves the folder as the situation does; the generator block holds a sine command after it.
  std::function<void(RemoteBlocksTest&)> before;
  // True when the command's slots must survive the start. The start must then also report that it
  // cleared nothing.
  bool kept;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.situation;
}

// Slot 1 is set last, so the values in slots 2, 3 and 10 are in place before it.
void writeSine(SharedBlock& block) {
  block.set(2, 1000000);
  block.set(3, 5000);
  block.set(10, 0);
  block.set(1, 1);
}

// A program that has a command pending (poll mark 0) when it is killed with SIGKILL.
void killedWithAPendingCommand(RemoteBlocksTest& t) {
  // The pipe tells the parent when the child has written its command; killing it earlier could
  // leave a folder in another state than the one under test.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    std::string error;
    auto blocks = valueOr(RemoteBlocks::openIn(t.folder.path(), ""), error);
    // _exit skips destructors and exit handlers, so the child neither removes the scratch folder
    // it shares with the parent nor ends the test program a second time. The parent notices the
    // failure because no byte arrives.
    if (!blocks) ::_exit(1);
    // Slot 5 is the poll mark; 0 means no poll has followed the command written next.
    blocks->FGX200Data().set(5, 0);
    writeSine(blocks->FGX200Data());
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent has closed its writing end, so a child that dies early gives end of file and
  // started is false; otherwise this read would block for good.
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(program, SIGKILL);
  // The child is awaited before the assertions, so a failed one leaves no process behind, and its
  // lock is gone when the next start looks.
  int status = 0;
  ::waitpid(program, &status, 0);
  ASSERT_TRUE(started);
  // Rules out a child that ended through _exit(1): only death by signal leaves the state the
  // callers need.
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Touches the generator block and no lock file, as a client does. OpenOrCreate serves both an
// empty folder and a block left by a killed program.
void preparedByAClient(RemoteBlocksTest& t) {
  auto client = valueOr(
      SharedBlock::open(t.path("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate), t.error);
  ASSERT_NE(client, nullptr);
  writeSine(*client);
}

// Joins the fixture with the parameter, so that a case's function can be given the test's own
// folder.
class StartWithACommand : public RemoteBlocksTest,
                          public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartWithACommand, ReplaysOnlyWhatAClientPrepared) {
  GetParam().before(*this);
  // An ASSERT inside a helper leaves just that helper, so its failure has to be asked for here.
  ASSERT_FALSE(HasFatalFailure());
  // Without a block from before, the start would make a new one full of zeros, and the cleared
  // cases would pass without testing anything.
  ASSERT_TRUE(exists(path("FGX200Data")));
  auto blocks = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
  ASSERT_NE(blocks, nullptr) << error;
  EXPECT_TRUE(blocks->firstInstance());
  EXPECT_EQ(blocks->leftoversCleared(), !GetParam().kept);
  const SharedBlock& generator = blocks->FGX200Data();
  // Slot 10 is left out: the command writes 0 there, which is also what clearing gives.
  const std::pair<std::size_t, std::int32_t> sine[] = {{1, 1}, {2, 1000000}, {3, 5000}};
  for (const auto& [slot, value] : sine) {
    EXPECT_EQ(generator.get(slot), GetParam().kept ? value : 0) << "slot " << slot;
  }
  EXPECT_EQ(contents(path("fgx01.lock")), std::to_string(::getpid()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartWithACommand,
    ::testing::Values(StartCase{"killed with a pending command", killedWithAPendingCommand, false},
                      StartCase{"killed, then a client wrote into the block it left",
                                [](RemoteBlocksTest& t) {
                                  // The order matters: the client writes after the kill, yet its
                                  // command is cleared too, because the lock file left behind
                                  // marks the whole block as a leftover.
                                  killedWithAPendingCommand(t);
                                  preparedByAClient(t);
                                },
                                false},
                      StartCase{"a lock file without a pid (killed while starting)",
                                [](RemoteBlocksTest& t) {
                                  // Opening and closing the stream makes an empty file. The chmod
                                  // gives it the mode a program's own lock file has, whatever the
                                  // umask, so the missing pid is what counts.
                                  std::ofstream(t.path("fgx01.lock")).close();
                                  ::chmod(t.path("fgx01.lock").c_str(), 0600);
                                  preparedByAClient(t);
                                },
                                false},
                      StartCase{"prepared by a client, no program before", preparedByAClient, true},
                      StartCase{"prepared by a client after a program ended in order",
                                [](RemoteBlocksTest& t) {
                                  {
                                    // This program ends with the scope and takes its blocks and
                                    // lock file along, so the client below starts from an empty
                                    // folder and its command is kept.
                                    auto earlier =
                                        valueOr(RemoteBlocks::openIn(t.folder.path(), ""), t.error);
                                    ASSERT_NE(earlier, nullptr);
                                    writeSine(earlier->FGX200Data());
                                  }
                                  preparedByAClient(t);
                                },
                                true}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// Programs started one after the other in one folder: each takes the lowest free instance, with
// blocks and a lock file of its own; the suffix of a test run stays in front of the instance's.
TEST_F(RemoteBlocksTest, EachProgramTakesTheLowestFreeInstance) {
  struct Expected {
    int instance;
    const char* blocksSuffix;
    const char* lock;
    const char* block;
  };
  const struct {
    const char* suffix;
    Expected expected[3];
  } runs[] = {{"",
               {{1, "", "fgx01.lock", "FGX200Data"},
                {2, "-2", "fgx01-2.lock", "FGX200Data-2"},
                {3, "-3", "fgx01-3.lock", "FGX200Data-3"}}},
              {"-t",
               {{1, "-t", "fgx01-t.lock", "FGX200Data-t"},
                {2, "-t-2", "fgx01-t-2.lock", "FGX200Data-t-2"},
                {3, "-t-3", "fgx01-t-3.lock", "FGX200Data-t-3"}}}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string("suffix \"") + run.suffix + "\"");
    // All three are held until the pass ends; one released early would free its number for the
    // next start.
    std::unique_ptr<RemoteBlocks> programs[3];
    for (int n = 0; n < 3; ++n) {
      const Expected& e = run.expected[n];
      programs[n] = valueOr(RemoteBlocks::openIn(folder.path(), run.suffix), error);
      ASSERT_NE(programs[n], nullptr) << error;
      EXPECT_EQ(programs[n]->instance(), e.instance);
      // The instance's part follows the run's: "-t" and instance 2 give "-t-2", while instance 1
      // adds nothing.
      EXPECT_EQ(programs[n]->blocksSuffix(), e.blocksSuffix);
      EXPECT_EQ(programs[n]->folder(), folder.path());
      EXPECT_TRUE(programs[n]->firstInstance()) << "holds its lock";
      EXPECT_EQ(contents(path(e.lock)), std::to_string(::getpid()) + "\n");
      EXPECT_EQ(statOf(path(e.block)).st_mode & 0777, 0600u) << e.block;
      EXPECT_EQ(RemoteBlocks::runningProgram(folder.path(), e.blocksSuffix), ::getpid());
      programs[n]->MXS200Data().set(2, 10 + n);
    }
    // Read back after all three have written 10, 11 and 12. If they shared a block, each would
    // show the last value, 12.
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(programs[n]->MXS200Data().get(2), 10 + n) << "instance " << n + 1 << " apart";
    }

    // Freeing the middle one shows that the next start fills the gap with number 2 instead of
    // going on to 4.
    programs[1].reset();
    EXPECT_FALSE(exists(path(run.expected[1].lock)));
    EXPECT_FALSE(exists(path(run.expected[1].block)));
    EXPECT_TRUE(exists(path(run.expected[2].block))) << "the others keep theirs";
    programs[1] = valueOr(RemoteBlocks::openIn(folder.path(), run.suffix), error);
    ASSERT_NE(programs[1], nullptr) << error;
    EXPECT_EQ(programs[1]->instance(), 2) << "the number freed is taken again";
    EXPECT_FALSE(programs[1]->leftoversCleared()) << "it ended in order";
  }
}

// The rules for what a start finds hold for each instance alone: a killed instance 2 has its
// blocks cleared at the next start of instance 2, blocks a client prepared for instance 3 are
// used as they are, and instance 1 keeps what it has.
TEST_F(RemoteBlocksTest, LeftoversAreClearedPerInstance) {
  // Holds instance 1 throughout, so the program killed below has to take instance 2.
  auto first = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
  ASSERT_NE(first, nullptr) << error;
  writeSine(first->FGX200Data());
  killedWithAPendingCommand(*this);
  ASSERT_FALSE(HasFatalFailure());
  // Read from the file directly; opening the blocks here would be a start and would clear them.
  ASSERT_EQ(slotOf(path("FGX200Data-2"), 2), 1000000) << "the killed one was instance 2";
  {
    auto client = valueOr(
        SharedBlock::open(path("FGX200Data-3"), 1000, SharedBlock::Mode::OpenOrCreate), error);
    ASSERT_NE(client, nullptr) << error;
    writeSine(*client);
  }

  // The order decides the numbers: this start takes the freed 2, and the next finds 1 and 2 held
  // and takes 3.
  auto second = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
  auto third = valueOr(RemoteBlocks::openIn(folder.path(), ""), error);
  ASSERT_TRUE(second && third) << error;
  EXPECT_EQ(second->instance(), 2);
  EXPECT_TRUE(second->leftoversCleared());
  EXPECT_EQ(second->FGX200Data().get(2), 0);
  EXPECT_EQ(third->instance(), 3);
  EXPECT_FALSE(third->leftoversCleared());
  EXPECT_EQ(third->FGX200Data().get(2), 1000000) << "prepared by a client";
  EXPECT_EQ(first->FGX200Data().get(2), 1000000) << "instance 1 is left alone";
}

TEST_F(RemoteBlocksTest, ASeventeenthProgramIsRefused) {
  // Keeps all sixteen alive, since a destroyed one would free its number and let the next start
  // in.
  std::vector<std::unique_ptr<RemoteBlocks>> programs;
  for (int n = 1; n <= 16; ++n) {
    programs.push_back(valueOr(RemoteBlocks::openIn(folder.path(), ""), error));
    ASSERT_NE(programs.back(), nullptr) << error;
    ASSERT_EQ(programs.back()->instance(), n);
  }
  // Made after the sixteen good starts, so that it records just the refused one.
  RecordedReports reports;
  EXPECT_EQ(valueOr(RemoteBlocks::openIn(folder.path(), ""), error), nullptr);
  EXPECT_EQ(error, path("fgx01.lock") + " to " + path("fgx01-16.lock") +
                       ": all held; 16 programs of this user run already, end one first");
  // The refusal must come before anything is created for a seventeenth instance.
  EXPECT_FALSE(exists(path("fgx01-17.lock")));
  EXPECT_FALSE(exists(path("FGX200Data-17")));
  ASSERT_FALSE(reports.reports().empty());
  EXPECT_EQ(reports.reports().back().what, "lock file refused: " + error);
}

}  // namespace

}  // namespace fgx01
