#include "hidapi/hidapi_bus.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace fgx01 {

// Without a generator attached only the failure paths can be exercised, and those are the ones
// that must stay quiet.

TEST(HidapiBus, OpeningAMissingNodeFailsAndNamesIt) {
  HidapiBus bus;
  const std::string path = "/dev/fgx01-no-such-hidraw";
  for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
    const Result<HidBus::Handle> opened = bus.open(path, access);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.reason().find(path), std::string::npos) << opened.reason();
  }
}

TEST(HidapiBus, HandlesNeverHandedOutDoNothing) {
  HidapiBus bus;
  std::array<std::uint8_t, 65> report{};
  for (const HidBus::Handle handle : {HidBus::kInvalidHandle, 0, 5}) {
    EXPECT_FALSE(bus.write(handle, report.data(), report.size())) << handle;
    EXPECT_EQ(bus.read(handle, report.data(), report.size()), 0u) << handle;
    bus.close(handle);
  }
}

}  // namespace fgx01
