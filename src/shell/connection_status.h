#pragma once

#include <string>

#include "device/hid_link.h"

namespace fgx01 {

// What the main window says about the generator: a few words always in view, and a sentence
// with the details (the device node, the cause, what to do) on hover.
struct ConnectionStatus {
  std::string text;
  std::string detail;
};

ConnectionStatus connectionStatus(const HidLink& link);

}  // namespace fgx01
