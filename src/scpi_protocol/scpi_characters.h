#pragma once

#include <cstddef>
#include <string_view>

namespace fgx01::scpi {

// Character classes of program messages, in ASCII whatever the process locale.

inline bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline char toUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toUpper(a[i]) != toUpper(b[i])) return false;
  }
  return true;
}

inline void skipSpaces(std::string_view& rest) {
  while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
}

// A program mnemonic: a letter, then letters, digits and underscores. Empty when `rest` does not
// start with a letter.
inline std::string_view takeMnemonic(std::string_view& rest) {
  if (rest.empty() || !isLetter(rest.front())) return {};
  std::size_t end = 1;
  while (end < rest.size() && (isLetter(rest[end]) || isDigit(rest[end]) || rest[end] == '_')) {
    ++end;
  }
  const std::string_view mnemonic = rest.substr(0, end);
  rest.remove_prefix(end);
  return mnemonic;
}

// Whether a typed word is the short form (the upper-case part) or the long form of a name such
// as "FREQuency", in any case.
inline bool matchesName(std::string_view name, std::string_view typed) {
  std::size_t shortLength = 0;
  while (shortLength < name.size() && !(name[shortLength] >= 'a' && name[shortLength] <= 'z')) {
    ++shortLength;
  }
  return equalsIgnoringCase(typed, name.substr(0, shortLength)) || equalsIgnoringCase(typed, name);
}

}  // namespace fgx01::scpi
