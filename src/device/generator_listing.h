#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/hid_bus.h"

namespace fgx01 {

// What a user without access is told to do, wherever a generator cannot be opened.
inline constexpr const char* kUdevAccessAdvice =
    "Your user needs access to the device through the udev rule that comes with the program: see "
    "\"Access to the generator\" in the help or \"man fgx01\", then plug the generator in again.";

// Where the kernel shows the report descriptor of a hidraw node (/dev/hidrawN); empty for any
// other path.
std::string sysfsReportDescriptorPath(const std::string& devicePath);

// One line per generator on the bus, in the order listed: its device node, its USB serial number
// and whether this user can open it (why not, and what to do). With verbose, each is followed by a
// line that says whether its report descriptor (read from descriptorPathOf(node)) describes the
// output report the program sends. Empty when no generator is there.
std::vector<std::string> listGenerators(HidBus& bus, bool verbose,
                                        const std::function<std::string(const std::string&)>&
                                            descriptorPathOf = sysfsReportDescriptorPath);

}  // namespace fgx01
