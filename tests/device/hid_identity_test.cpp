#include <gtest/gtest.h>

#include <string>

#include "device/hid_link.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

TEST(HidIdentityText, PathThenLowerCaseIds) {
  struct Case {
    HidInterfaceInfo info;
    std::string expected;
  };
  const Case cases[] = {
      {{"/dev/hidraw3", 0xFEDC, 0x0E01}, "/dev/hidraw3vid_fedc&pid_0e01"},
      {{"/dev/hidraw0", 0x0001, 0x00AB}, "/dev/hidraw0vid_0001&pid_00ab"},
      {{"", 0xFFFF, 0x0000}, "vid_ffff&pid_0000"},
      {{"1-2:1.0", 0x046D, 0xC52B}, "1-2:1.0vid_046d&pid_c52b"},
  };
  for (const auto& c : cases) EXPECT_EQ(hidIdentityText(c.info), c.expected) << c.info.path;
}

TEST(HidIdentityText, GeneratorMatchText) {
  EXPECT_STREQ(kGeneratorMatchText, "vid_fedc&pid_0e01");
}

TEST(GeneratorMatch, PlainCaseSensitiveSubstringOfTheIdentity) {
  struct Case {
    HidInterfaceInfo info;
    bool matches;
  };
  const Case cases[] = {
      {{"/dev/hidraw0", 0xfedc, 0x0e01}, true},
      {{"/dev/hidraw0", 0xfedc, 0x0e02}, false},
      {{"/dev/hidraw0", 0xfedd, 0x0e01}, false},
      {{"/dev/hidraw0", 0x0e01, 0xfedc}, false},
      // Upper case in the path does not count, and the numbers here are another device's.
      {{"\\\\?\\hid#VID_FEDC&PID_0E01#7&1a2b", 0x1234, 0x5678}, false},
      // The text is found wherever it appears, even in the path of a device with other numbers.
      {{"/sys/vid_fedc&pid_0e01/hidraw5", 0x1234, 0x5678}, true},
      {{"vid_fedc&pid_0e01", 0x0000, 0x0000}, true},
  };
  for (const auto& c : cases) {
    RecordingHidBus bus;
    bus.interfaces = {c.info};
    HidLink link(bus);
    const UsbOpenResult result = link.USBOpen();
    EXPECT_EQ(result.matched, c.matches) << c.info.path;
    EXPECT_EQ(link.OpenDeviceW(), c.matches ? 0 : -1) << c.info.path;
  }
}

}  // namespace fgx01
