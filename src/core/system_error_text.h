#pragma once

#include <string>

namespace fgx01 {

// The system's text for an errno value ("No such file or directory"), for the reasons that
// diagnostics and boxes give.
std::string systemErrorText(int error);

}  // namespace fgx01
