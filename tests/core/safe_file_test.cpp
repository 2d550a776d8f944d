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
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScratchFolder scratch{"fgx01-safe-file"};
  const fs::path folder = scratch.path();
};

TEST(FileProblemReason, NamesTheCause) {
  struct Case {
    FileProblem problem;
    std::string reason;
  };
  const Case cases[] = {
      {FileProblem{}, ""},
      {FileProblem::system(ENOENT), std::strerror(ENOENT)},
      {FileProblem::system(0), std::strerror(EIO)},
      {FileProblem::notRegularFile(), "Not a regular file"},
      {FileProblem::tooLarge(16 * kMebibyte), "File larger than 16 MiB"},
      {FileProblem::tooLarge(1000), "File larger than 1000 bytes"},
      {FileProblem::otherOwner(), "Owned by another user"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.problem.reason(), c.reason);
}

TEST_F(SafeFileTest, ReadsARegularFileUpToTheLimit) {
  const std::string path = write("ten", "0123456789");
  struct Case {
    std::uint64_t limit;
    FileProblem::Kind kind;
    std::string content;
  };
  const Case cases[] = {
      {10, FileProblem::Kind::None, "0123456789"},
      {11, FileProblem::Kind::None, "0123456789"},
      {9, FileProblem::Kind::TooLarge, ""},
  };
  for (const Case& c : cases) {
    std::string content;
    const FileProblem problem = readRegularFile(path, c.limit, content);
    EXPECT_EQ(problem.kind, c.kind) << c.limit;
    EXPECT_EQ(content, c.content) << c.limit;
  }
}

TEST_F(SafeFileTest, MissingFileIsASystemProblem) {
  std::string content;
  const FileProblem problem = readRegularFile((folder / "missing").string(), 100, content);
  EXPECT_EQ(problem.kind, FileProblem::Kind::System);
  EXPECT_EQ(problem.error, ENOENT);
}

TEST_F(SafeFileTest, FifoAndFolderAreRefusedWithoutWaiting) {
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  fs::create_directory(folder / "sub");
  const Deadline deadline("opening a FIFO and a folder");
  for (const fs::path& path : {fifo, folder / "sub"}) {
    FileProblem problem;
    EXPECT_FALSE(openRegularFile(path.string(), 100, problem)) << path;
    EXPECT_EQ(problem.kind, FileProblem::Kind::NotRegularFile) << path;
  }
}

TEST(SafeFileRead, MoreBytesThanTheLimitFromAStreamAreTooLarge) {
  // A pipe stands in for a file that grows while it is read.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes(100, 'x');
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), 100);
  ::close(ends[1]);
  std::string content;
  const FileProblem problem = readToEnd(ends[0], 99, content);
  ::close(ends[0]);
  EXPECT_EQ(problem.kind, FileProblem::Kind::TooLarge);
  EXPECT_EQ(problem.limit, 99u);
  EXPECT_LE(content.size(), 99u);
}

TEST_F(SafeFileTest, OwnFileReplacesAnOldOneAndNeverFollowsALink) {
  const std::string victim = write("victim", "precious\n");
  const fs::path path = folder / "own.tmp";
  for (const bool link : {false, true}) {
    if (link) {
      fs::create_symlink(victim, path);
    } else {
      write("own.tmp", "old\n");
    }
    FileProblem problem;
    const UniqueFd fd = createOwnFile(path.string(), 0600, problem);
    ASSERT_TRUE(fd) << problem.reason();
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(::write(fd.get(), "new\n", 4), 4);
    EXPECT_EQ(contents(path), "new\n");
    EXPECT_EQ(contents(victim), "precious\n");
    removeIfStillThere(path.string(), fd.get());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  }
}

TEST_F(SafeFileTest, OnlyTheFileThatWasMadeIsRemoved) {
  const fs::path path = folder / "own.tmp";
  FileProblem problem;
  const UniqueFd fd = createOwnFile(path.string(), 0600, problem);
  ASSERT_TRUE(fd);
  fs::remove(path);
  write("own.tmp", "someone else's\n");
  removeIfStillThere(path.string(), fd.get());
  EXPECT_EQ(contents(path), "someone else's\n");
}

struct LinkCase {
  const char* situation;
  void (*make)(const fs::path& folder);
  const char* target;  // below the folder; empty for a failure
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.situation;
}

class FollowLinks : public SafeFileTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FollowLinks, LeadsToTheLastTarget) {
  GetParam().make(folder);
  std::string target;
  const FileProblem problem = followLinks((folder / "start").string(), target);
  if (*GetParam().target == '\0') {
    EXPECT_EQ(problem.kind, FileProblem::Kind::System);
    EXPECT_EQ(problem.error, ELOOP);
  } else {
    EXPECT_FALSE(problem) << problem.reason();
    EXPECT_EQ(fs::path(target).lexically_normal(), (folder / GetParam().target).lexically_normal());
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
                   fs::create_symlink("../real", f / "sub" / "middle");
                   fs::create_symlink("sub/middle", f / "start");
                 },
                 "real"},
        LinkCase{"absolute link to a missing file",
                 [](const fs::path& f) { fs::create_symlink(f / "new", f / "start"); }, "new"},
        LinkCase{"loop",
                 [](const fs::path& f) {
                   fs::create_symlink("other", f / "start");
                   fs::create_symlink("start", f / "other");
                 },
                 ""}));

}  // namespace

}  // namespace fgx01
