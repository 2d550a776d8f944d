#pragma once

namespace fgx01 {

// A decimal digit in ASCII, whatever the process locale.
inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace fgx01
