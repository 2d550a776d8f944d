#include "remote/remote_values.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "remote/shared_block.h"

namespace {

TEST(RemoteValues, Function) {
  const std::pair<std::int32_t, int> cases[] = {{0, 0}, {1, 1},  {4, 4},  {5, 5},
                                                {6, 5}, {99, 5}, {-1, 1}, {-100000, 1}};
  for (const auto& [slot, function] : cases) EXPECT_EQ(remoteFunction(slot), function) << slot;
}

TEST(RemoteValues, FrequencyLimits) {
  const std::pair<double, double> cases[] = {
      {2000000, 1000},  // limited to 1 MHz, then taken as kilohertz
      {7000, 7},       {5000, 5},  {4999, 4999}, {1000, 1000},     {0.1, 0.1},
      {0.05, 50},      {0.01, 10}, {0, 0.005},   {0.000001, 0.005}};
  for (const auto& [hertz, limited] : cases) {
    EXPECT_DOUBLE_EQ(limitRemoteFrequency(hertz), limited) << hertz;
  }
}

TEST(RemoteValues, OffsetAndAmplitudeLimits) {
  EXPECT_EQ(limitRemoteOffset(4), 2.5);
  EXPECT_EQ(limitRemoteOffset(-4), -2.5);
  EXPECT_EQ(limitRemoteOffset(1.25), 1.25);
  EXPECT_EQ(limitRemoteAmplitude(9), 8);
  EXPECT_EQ(limitRemoteAmplitude(0.1), 0.2);
  EXPECT_EQ(limitRemoteAmplitude(5), 5);
}

TEST(RemoteValues, RangeThresholdsAtFiveTimesPowersOfTen) {
  const std::pair<double, int> cases[] = {
      {2000000000, 8}, {50000, 8}, {49999, 7}, {7000, 7}, {5000, 7}, {4999, 6},
      {1000, 6},       {700, 6},   {500, 6},   {499, 5},  {50, 5},   {49, 4},
      {5, 4},          {4.9, 3},   {0.5, 3},   {0.49, 2}, {0.05, 2}, {0.01, 1}};
  for (const auto& [hertz, code] : cases) EXPECT_EQ(remoteRangeCode(hertz), code) << hertz;
}

TEST(RemoteValues, LibraryFileNameFromTheSlots) {
  const std::string name = "/remote-values-test-" + std::to_string(::getpid());
  std::string error;
  auto block = SharedBlock::open(name, 1000, SharedBlock::Mode::OpenOrCreate, error);
  ASSERT_NE(block, nullptr);
  const std::string text = "saw.lib";
  block->set(30, static_cast<std::int32_t>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the low 8 bits carry the character.
    block->set(31 + i, 0x7F00 | static_cast<unsigned char>(text[i]));
  }
  EXPECT_EQ(remoteLibraryFileName(*block), "saw.lib");
  block->set(30, 0);
  EXPECT_EQ(remoteLibraryFileName(*block), "");
  block->set(30, -5);
  EXPECT_EQ(remoteLibraryFileName(*block), "");
  // A length beyond the block: cut at 219, the last slot the block holds.
  block->set(30, 100000);
  EXPECT_EQ(remoteLibraryFileName(*block).size(), 219u);
  ::shm_unlink(name.c_str());
}

}  // namespace
