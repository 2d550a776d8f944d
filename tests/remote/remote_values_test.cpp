#include "remote/remote_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/scratch_files.h"
#include "remote/shared_block.h"

namespace fgx01 {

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

// What a waveform command sets, worked out from the range table: the range is picked at
// 5 x 10^n Hz and the value kept inside it (0.05Hz: 5..50 mHz, 0.5Hz: 0.05..0.5, 10Hz: 1..10,
// then decades up to 1M: 100 kHz..1 MHz).
TEST(RemoteValues, WaveformFrequencyAsTheProgramSetsIt) {
  struct Case {
    int function;
    double asked;
    double set;
  };
  const Case cases[] = {
      {1, 1000, 1000},     {1, 4999, 4999},     {1, 5000, 10000},     {1, 7000, 10000},
      {1, 9999, 10000},    {1, 10000, 10000},   {1, 49999, 49999},    {1, 50000, 100000},
      {1, 70000, 100000},  {1, 100000, 100000}, {1, 1000000, 1e6},    {1, 700, 1000},
      {1, 500, 1000},      {1, 499, 499},       {3, 50, 100},         {3, 10, 10},
      {1, 5, 10},          {1, 1, 1},           {1, 0.7, 1},          {1, 0.5, 1},
      {1, 0.49, 0.49},     {1, 0.1, 0.1},       {1, 0.07, 0.5},       {1, 0.05, 0.5},
      {1, 0.049, 0.049},   {1, 0.005, 0.005},   {5, 400, 400},        {5, 500, 1000},
      {2, 100000, 100000}, {2, 200000, 100000}, {2, 1000000, 100000}, {2, 70000, 100000},
      {2, 20000, 20000}};
  for (const Case& c : cases) {
    EXPECT_NEAR(remoteWaveformFrequency(c.function, c.asked), c.set, c.set * 1e-12)
        << "function " << c.function << ", " << c.asked << " Hz";
  }
}

// Direct mode keeps the range: the value, thousands from 5000 on and thousandths below 0.1, is
// taken in the range's unit and kept inside the range.
TEST(RemoteValues, DirectFrequenciesWithinReachOfSomeRange) {
  const std::pair<double, bool> cases[] = {
      {1000000, true}, {100000, true},   {10000, true},  {9999.999, false}, {7000, false},
      {5000, false},   {4999.999, true}, {1000, true},   {100, true},       {1, true},
      {0.5, true},     {0.1, true},      {0.099, false}, {0.07, false},     {0.051, false},
      {0.05, true},    {0.049, true},    {0.02, true},   {0.005, true}};
  for (const auto& [hertz, reachable] : cases) {
    EXPECT_EQ(remoteDirectFrequencyReachable(hertz), reachable) << hertz << " Hz";
  }
}

TEST(RemoteValues, LibraryFileNameFromTheSlots) {
  ScratchFolder folder{"fgx01-remote-test"};
  ASSERT_FALSE(folder.path().empty());
  auto opened = SharedBlock::open(folder.file("FGX200Data"), 1000, SharedBlock::Mode::OpenOrCreate);
  ASSERT_TRUE(opened) << opened.reason();
  auto block = std::move(*opened);
  const auto write = [&block](const std::string& text, std::int32_t high) {
    block->set(30, static_cast<std::int32_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
      block->set(31 + i, high | static_cast<unsigned char>(text[i]));
    }
  };
  // Only the low 8 bits carry a byte.
  write("saw.lib", 0x7F00);
  EXPECT_EQ(remoteLibraryFileName(*block), "saw.lib");
  // "säge.lib" in UTF-8: the bytes as they came, one per slot.
  write("s\xC3\xA4ge.lib", 0);
  EXPECT_EQ(remoteLibraryFileName(*block), "s\xC3\xA4ge.lib");
  EXPECT_EQ(block->get(32), 0xC3);
  block->set(30, 0);
  EXPECT_EQ(remoteLibraryFileName(*block), "");
  block->set(30, -5);
  EXPECT_EQ(remoteLibraryFileName(*block), "");
  // A length beyond the block: cut at 219, the last slot the block holds.
  block->set(30, 100000);
  EXPECT_EQ(remoteLibraryFileName(*block).size(), 219u);
}

}  // namespace

}  // namespace fgx01
