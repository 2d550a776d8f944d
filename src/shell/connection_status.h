#pragma once

#include <string>

#include "device/hid_link.h"

namespace fgx01 {

// What the main window says about the generator: a few words always in view, and a sentence
// with the details (the device node, the serial number, the cause, what to do) on hover.
struct ConnectionStatus {
  std::string text;
  std::string detail;
};

// With nameGenerator the few words name the generator too (see linkedGeneratorName()), for a
// bench with several.
ConnectionStatus connectionStatus(const HidLink& link, bool nameGenerator = false);

// How the user tells the link's generator from others: its serial number, or its device node
// when it has none; empty while the link has none.
std::string linkedGeneratorName(const HidLink& link);

}  // namespace fgx01
