#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "fake_hidapi_fixture.h"
#include "hidapi/hidapi_bus.h"
#include "support/fake_hidapi.h"

namespace fgx01 {

using HidapiBusThreads = FakeHidapiTest;

// The writer thread's reports while the main thread lists interfaces and opens and closes other
// nodes, the handle table growing under it: every report must arrive, whole and in order. A race
// on the table shows under the sanitizers.
TEST_F(HidapiBusThreads, WritesOnOneThreadWhileAnotherOpensAndCloses) {
  constexpr int kReports = 1000;
  const std::string generator = "/dev/hidraw2";
  const std::array<std::string, 3> others = {"/dev/hidraw0", "/dev/hidraw1", "/dev/hidraw5"};
  fake_hidapi::plug(generator, 0xfedc, 0x0e01);
  for (const auto& path : others) fake_hidapi::plug(path, 0x046d, 0xc52b);

  HidapiBus bus;
  const Result<HidBus::Handle> writeHandle = bus.open(generator, HidAccess::Write);
  ASSERT_TRUE(writeHandle);

  std::latch start(2);
  int wholeWrites = 0;
  std::thread writer([&] {
    start.arrive_and_wait();
    for (int i = 0; i < kReports; ++i) {
      std::array<std::uint8_t, 65> report{};
      report[1] = static_cast<std::uint8_t>(i >> 8);
      report[2] = static_cast<std::uint8_t>(i);
      const Result<std::size_t> written = bus.write(*writeHandle, report.data(), report.size());
      if (written && *written == report.size()) ++wholeWrites;
    }
  });

  start.arrive_and_wait();
  std::vector<HidBus::Handle> kept;
  int listed = 0;
  for (int round = 0; round < 200; ++round) {
    listed += static_cast<int>(bus.enumerate().size());
    const Result<HidBus::Handle> opened = bus.open(others[round % others.size()], HidAccess::Read);
    if (!opened) continue;
    // Every second handle stays open, so the table keeps growing.
    if (round % 2 == 0) {
      kept.push_back(*opened);
    } else {
      bus.close(*opened);
    }
  }
  writer.join();
  for (const HidBus::Handle handle : kept) bus.close(handle);
  bus.close(*writeHandle);

  EXPECT_EQ(wholeWrites, kReports);
  EXPECT_EQ(listed, 200 * 4);
  EXPECT_EQ(kept.size(), 100u);
  const std::vector<fake_hidapi::WriteCall> calls = fake_hidapi::writes();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kReports));
  for (int i = 0; i < kReports; ++i) {
    const auto& call = calls[static_cast<std::size_t>(i)];
    ASSERT_EQ(call.path, generator) << i;
    ASSERT_EQ(call.bytes.size(), 65u) << i;
    ASSERT_EQ((call.bytes[1] << 8) | call.bytes[2], i) << i;
  }
}

}  // namespace fgx01
