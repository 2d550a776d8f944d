#pragma once

#include <string>

#include "device/hid_bus.h"

namespace fgx01 {

// Whether wanted (what --device gives) names the generator: its USB serial number, or its device
// path. A path that is a symbolic link (the udev rule's by-serial name) names what it points to.
bool namesGenerator(const HidInterfaceInfo& info, const std::string& wanted);

// Whether two listings are the same generator: the same serial number, or the same path when the
// first has none. A generator pulled out and plugged in again may come back under another hidraw
// node, but keeps its serial number.
bool sameGenerator(const HidInterfaceInfo& followed, const HidInterfaceInfo& listed);

// How a user is told which generator is meant: its serial number, or its path when it has none.
std::string generatorName(const HidInterfaceInfo& info);

}  // namespace fgx01
