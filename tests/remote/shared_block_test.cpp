#include "remote/shared_block.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "remote/remote_blocks.h"

namespace {

// Names of this test process only, removed again by each test.
std::string uniqueName(const std::string& base) {
  return "/" + base + "-test-" + std::to_string(::getpid());
}

struct NameGuard {
  std::string name;
  ~NameGuard() { ::shm_unlink(name.c_str()); }
};

TEST(SharedBlock, CreatedOwnerOnlyAndZeroed) {
  NameGuard guard{uniqueName("block")};
  std::string error;
  auto block = SharedBlock::open(guard.name, 1000, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(block, nullptr) << error;
  EXPECT_TRUE(block->created());
  EXPECT_EQ(block->slotCount(), 250u);
  for (std::size_t slot = 0; slot < 250; ++slot) ASSERT_EQ(block->get(slot), 0);

  struct stat info {};
  const int fd = ::shm_open(guard.name.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fstat(fd, &info), 0);
  ::close(fd);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 1000);
}

TEST(SharedBlock, SecondOpenSharesTheSlotsLittleEndian) {
  NameGuard guard{uniqueName("shared")};
  std::string error;
  auto first = SharedBlock::open(guard.name, 400, SharedBlock::Mode::OpenOrCreate, error);
  auto second = SharedBlock::open(guard.name, 400, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_FALSE(second->created());
  first->set(7, -2);
  first->set(8, 0x01020304);
  EXPECT_EQ(second->get(7), -2);
  // Slot 8 lies at byte offset 32, least significant byte first.
  const int fd = ::shm_open(guard.name.c_str(), O_RDONLY, 0);
  unsigned char bytes[4] = {};
  ASSERT_EQ(::pread(fd, bytes, 4, 32), 4);
  ::close(fd);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
}

TEST(SharedBlock, ExistingBlockThatIsTooSmallIsRefused) {
  NameGuard guard{uniqueName("small")};
  std::string error;
  auto small = SharedBlock::open(guard.name, 100, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(SharedBlock::open(guard.name, 1000, SharedBlock::Mode::OpenOrCreate, error), nullptr);
  EXPECT_NE(error.find("smaller"), std::string::npos) << error;
}

TEST(SharedBlock, OpenExistingDoesNotCreate) {
  std::string error;
  const std::string name = uniqueName("absent");
  EXPECT_EQ(SharedBlock::open(name, 400, SharedBlock::Mode::OpenExisting, error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_LT(::shm_open(name.c_str(), O_RDONLY, 0), 0);
}

TEST(SharedBlock, IndexesOutsideTheBlockAreHarmless) {
  NameGuard guard{uniqueName("bounds")};
  std::string error;
  auto block = SharedBlock::open(guard.name, 400, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(block, nullptr);
  block->set(100, 5);
  EXPECT_EQ(block->get(100), 0);
  EXPECT_EQ(block->get(1u << 30), 0);
}

TEST(RemoteBlocks, CreatedInOrderAndRemovedAtExitByTheFirstInstance) {
  const std::string suffix = "-test-" + std::to_string(::getpid());
  std::string error;
  {
    auto blocks = RemoteBlocks::open(suffix, error);
    ASSERT_NE(blocks, nullptr) << error;
    EXPECT_TRUE(blocks->firstInstance());
    EXPECT_EQ(blocks->FGX200Data().size(), 1000u);
    EXPECT_EQ(blocks->ShareDSOData().size(), 40000u);
    EXPECT_EQ(blocks->MXS200Data().size(), 400u);
    auto second = RemoteBlocks::open(suffix, error);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->firstInstance()) << "a second program shares the blocks";
    second.reset();
    const int stillThere = ::shm_open(("/FGX200Data" + suffix).c_str(), O_RDONLY, 0);
    EXPECT_GE(stillThere, 0) << "the second program removes nothing";
    if (stillThere >= 0) ::close(stillThere);
  }
  for (const char* base : {"/FGX200Data", "/ShareDSOData", "/MXS200Data"}) {
    EXPECT_LT(::shm_open((base + suffix).c_str(), O_RDONLY, 0), 0) << base;
  }
}

struct BlockSet {
  std::string suffix = "-test-" + std::to_string(::getpid());
  NameGuard generator{"/FGX200Data" + suffix};
  NameGuard scope{"/ShareDSOData" + suffix};
  NameGuard mailbox{"/MXS200Data" + suffix};
};

TEST(RemoteBlocks, LeftoverOfARunThatDidNotEndInOrderIsCleared) {
  BlockSet names;
  std::string error;
  // What a killed program leaves: its names, its poll mark and its last command.
  auto leftover =
      SharedBlock::open(names.generator.name, 1000, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(leftover, nullptr);
  leftover->set(1, 1);
  leftover->set(2, 2000000);
  leftover->set(5, 56);
  auto blocks = RemoteBlocks::open(names.suffix, error);
  ASSERT_NE(blocks, nullptr) << error;
  EXPECT_EQ(blocks->FGX200Data().get(1), 0) << "old settings must not replay";
  EXPECT_EQ(blocks->FGX200Data().get(2), 0);
  EXPECT_EQ(blocks->FGX200Data().get(5), 0);
}

TEST(RemoteBlocks, CommandPreparedByAClientBeforeTheStartIsKept) {
  BlockSet names;
  std::string error;
  auto client =
      SharedBlock::open(names.generator.name, 1000, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(client, nullptr);
  client->set(1, 1);
  client->set(2, 1000000);
  auto blocks = RemoteBlocks::open(names.suffix, error);
  ASSERT_NE(blocks, nullptr) << error;
  EXPECT_EQ(blocks->FGX200Data().get(1), 1);
  EXPECT_EQ(blocks->FGX200Data().get(2), 1000000);
}

TEST(RemoteBlocks, BlockOfTheWrongSizeStopsTheStartAndLeavesNothingBehind) {
  BlockSet names;
  std::string error;
  auto tooSmall =
      SharedBlock::open(names.mailbox.name, 100, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(tooSmall, nullptr);
  EXPECT_EQ(RemoteBlocks::open(names.suffix, error), nullptr);
  EXPECT_NE(error.find("MXS200Data"), std::string::npos) << error;
  EXPECT_LT(::shm_open(names.generator.name.c_str(), O_RDONLY, 0), 0);
  EXPECT_LT(::shm_open(names.scope.name.c_str(), O_RDONLY, 0), 0);
}

}  // namespace
