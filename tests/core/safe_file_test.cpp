/*
 * Exercises the file helpers on real files, links, FIFOs and pipes in a scratch folder. Reading is
 * limited to regular files up to a given size, createOwnFile replaces whatever stands at a path
 * without following a link, removeIfStillThere deletes only the file behind a given descriptor,
 * and followLinks finds where a chain of links ends. Failures come back as a FileProblem, whose
 * kind the tests check along with its details.
 */
#include "core/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "../support/deadline.h"
#include "../support/scratch_files.h"

namespace fgx01 {

namespace {

namespace fs = std::filesystem;

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder.empty()); }

  std::string write(const std::string& name, const std::string& content) {
    const fs::path path = folder / name;
    // The temporary stream is closed at the end of the statement, so the content is in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScratchFolder scratch{"fgx01-safe-file"};
  // Initialised from scratch, so it has to be declared after it.
  const fs::path folder = scratch.path();
};

TEST(FileProblemReason, NamesTheCause) {
  struct Case {
    FileProblem problem;
    std::string reason;
  };
  // An error number of 0 is reported as EIO, so a failure that left errno unset still has a cause
  // to show. Limits of whole mebibytes are written in MiB, others in bytes.
  const Case cases[] = {
      {FileProblem::system(ENOENT), std::strerror(ENOENT)},
      {FileProblem::system(0), std::strerror(EIO)},
      {FileProblem::notRegularFile(), "Not a regular file"},
      {FileProblem::tooLarge(16 * kMebibyte), "File larger than 16 MiB"},
      {FileProblem::tooLarge(1000), "File larger than 1000 bytes"},
      {FileProblem::otherOwner(), "Owned by another user"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.problem.reason, c.reason);
}

TEST(FileProblemReason, OnlyANameThatLeadsNowhereIsMissing) {
  EXPECT_TRUE(FileProblem::system(ENOENT).missing());
  for (const FileProblem& problem : {FileProblem::system(EACCES), FileProblem::system(ENOTDIR),
                                     FileProblem::notRegularFile(), FileProblem::otherOwner()}) {
    EXPECT_FALSE(problem.missing()) << problem.reason;
  }
}

TEST_F(SafeFileTest, ReadsARegularFileUpToTheLimit) {
  const std::string path = write("ten", "0123456789");
  struct Case {
    std::uint64_t limit;
    std::optional<FileProblem::Kind> kind;  // none for a read that succeeds
    std::string content;
  };
  // The limit is inclusive: the ten bytes pass with a limit of 10 and are refused with 9.
  const Case cases[] = {
      {10, std::nullopt, "0123456789"},
      {11, std::nullopt, "0123456789"},
      {9, FileProblem::Kind::TooLarge, ""},
  };
  for (const Case& c : cases) {
    const Result<std::string, FileProblem> content = readRegularFile(path, c.limit);
    if (c.kind) {
      ASSERT_FALSE(content) << c.limit;
      EXPECT_EQ(content.failure().kind, *c.kind) << c.limit;
    } else {
      ASSERT_TRUE(content) << c.limit << ": " << content.reason();
      EXPECT_EQ(*content, c.content) << c.limit;
    }
  }
}

TEST_F(SafeFileTest, MissingFileIsASystemProblem) {
  const Result<std::string, FileProblem> content =
      readRegularFile((folder / "missing").string(), 100);
  ASSERT_FALSE(content);
  EXPECT_EQ(content.failure().kind, FileProblem::Kind::System);
  EXPECT_EQ(content.failure().error, ENOENT);
}

TEST_F(SafeFileTest, FifoAndFolderAreRefusedWithoutWaiting) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
  // would hang.
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  fs::create_directory(folder / "sub");
  const Deadline deadline("opening a FIFO and a folder");
  for (const fs::path& path : {fifo, folder / "sub"}) {
    const Result<UniqueFd, FileProblem> fd = openRegularFile(path.string(), 100);
    ASSERT_FALSE(fd) << path;
    EXPECT_EQ(fd.failure().kind, FileProblem::Kind::NotRegularFile) << path;
  }
}

TEST(SafeFileRead, MoreBytesThanTheLimitFromAStreamAreTooLarge) {
  // A pipe stands in for a file that grows while it is read.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes(100, 'x');
  // A hundred bytes fit in the pipe's buffer, so this write does not block although nothing is
  // reading yet. The write end is then closed so that a reader would meet the end of the data.
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), 100);
  ::close(ends[1]);
  // One byte less than the pipe holds, so the excess can only be found by reading; a pipe has no
  // file size to check beforehand.
  const Result<std::string, FileProblem> content = readToEnd(ends[0], 99);
  ::close(ends[0]);
  ASSERT_FALSE(content);
  EXPECT_EQ(content.failure().kind, FileProblem::Kind::TooLarge);
  EXPECT_EQ(content.failure().limit, 99u);
}

TEST_F(SafeFileTest, OwnFileReplacesAnOldOneAndNeverFollowsALink) {
  const std::string victim = write("victim", "precious\n");
  const fs::path path = folder / "own.tmp";
  // The first round finds an ordinary old file at the path, the second a link to the victim. The
  // removal at the end of a round clears the path for the next.
  for (const bool link : {false, true}) {
    if (link) {
      fs::create_symlink(victim, path);
    } else {
      write("own.tmp", "old\n");
    }
    const Result<UniqueFd, FileProblem> created = createOwnFile(path.string(), 0600);
    ASSERT_TRUE(created) << created.reason();
    const UniqueFd& fd = *created;
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(::write(fd.get(), "new\n", 4), 4);
    // Written through the descriptor and read through the path, so this also shows that both lead
    // to the same file.
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_EQ(contents(victim), "precious\n");
    removeIfStillThere(path.string(), fd.get());
    // symlink_status looks at the name itself; a plain exists() would follow a link left behind
    // and report on its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  }
}

TEST_F(SafeFileTest, OnlyTheFileThatWasMadeIsRemoved) {
  const fs::path path = folder / "own.tmp";
  const Result<UniqueFd, FileProblem> fd = createOwnFile(path.string(), 0600);
  ASSERT_TRUE(fd) << fd.reason();
  // The descriptor stays open, so the deleted file keeps its inode and the new file of the same
  // name cannot be given it. That difference is what tells the two apart.
  fs::remove(path);
  write("own.tmp", "someone else's\n");
  removeIfStillThere(path.string(), fd->get());
  EXPECT_EQ(contents(path), "someone else's\n");
}

struct LinkCase {
  const char* situation;
  // A plain function pointer is enough, as the lambdas in the table capture nothing.
  void (*make)(const fs::path& folder);
  const char* target;  // below the folder; empty for a failure
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.situation;
}

// The base already derives from testing::Test, so only the parameter interface is added to it.
class FollowLinks : public SafeFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FollowLinks, LeadsToTheLastTarget) {
  GetParam().make(folder);
  const Result<std::string, FileProblem> target = followLinks((folder / "start").string());
  if (*GetParam().target == '\0') {
    ASSERT_FALSE(target) << *target;
    EXPECT_EQ(target.failure().kind, FileProblem::Kind::System);
    EXPECT_EQ(target.failure().error, ELOOP);
  } else {
    ASSERT_TRUE(target) << target.reason();
    // The result may still contain steps such as sub/../real, so both sides are normalised as text
    // before they are compared.
    EXPECT_EQ(fs::path(*target).lexically_normal(),
              (folder / GetParam().target).lexically_normal());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FollowLinks,
    ::testing::Values(
        LinkCase{"plain file", [](const fs::path& f) { std::ofstream(f / "start") << "x"; },
                 "start"},
        LinkCase{"missing file", [](const fs::path&) {}, "start"},
        LinkCase{"relative link into a folder",
                 [](const fs::path& f) {
                   fs::create_directory(f / "sub");
                   std::ofstream(f / "sub" / "real") << "x";
                   fs::create_symlink("sub/real", f / "start");
                 },
                 "sub/real"},
        LinkCase{"relative link from a folder",
                 [](const fs::path& f) {
                   fs::create_directory(f / "sub");
                   // A relative target counts from the folder of the link that holds it. From
                   // start the way leads to sub/middle, then to sub/../real, which is real in the
                   // top folder. That file is not created, and a missing last target is no
                   // failure.
                   fs::create_symlink("../real", f / "sub" / "middle");
                   fs::create_symlink("sub/middle", f / "start");
                 },
                 "real"},
        LinkCase{"absolute link to a missing file",
                 [](const fs::path& f) { fs::create_symlink(f / "new", f / "start"); }, "new"},
        LinkCase{"loop",
                 [](const fs::path& f) {
                   // The two links point at each other, so following them would never end without
                   // a bound, and the test expects ELOOP.
                   fs::create_symlink("other", f / "start");
                   fs::create_symlink("start", f / "other");
                 },
                 ""}));

}  // namespace

}  // namespace fgx01
