/*
 * Splits INI text into lines and builds new sections without rewriting what is there. iniLineAt
 * reports each line as offsets into the text, so a caller can walk it from iniTextStart by way of
 * next and replace just a value's bytes. The remaining functions find the line end in use and
 * append a block written with it.
 */
#include "settings/ini_text.h"

#include <algorithm>

namespace fgx01 {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isLineEnd(char c) {
  return c == '\n' || c == '\r' || c == '\0';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::size_t iniTextStart(std::string_view text) {
  return text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
}

// Expects position to be at most the text's size.
IniLine iniLineAt(std::string_view text, std::size_t position) {
  IniLine result;
  std::size_t end = position;
  while (end < text.size() && !isLineEnd(text[end])) ++end;
  std::size_t first = position;
  while (first < end && isBlank(text[first])) ++first;
  const std::string_view line = text.substr(first, end - first);
  result.end = end;
  // Steps over one character, so the LF of a CR LF comes back as a Blank line of its own. After
  // the last line next is one past the text's size, so a loop must compare it with the size before
  // the next call.
  result.next = end + 1;
  if (line.empty()) return result;
  if (line.front() == ';' || line.front() == '#') {
    result.kind = IniLine::Kind::Comment;
    return result;
  }
  // Stays Other for a "[" without "]", a line without "=" and a line with an empty key.
  result.kind = IniLine::Kind::Other;
  if (line.front() == '[') {
    std::size_t nameBegin = 1;
    while (nameBegin < line.size() && isBlank(line[nameBegin])) ++nameBegin;
    const std::size_t close = line.find(']', nameBegin);
    if (close == std::string_view::npos) return result;
    result.kind = IniLine::Kind::Section;
    result.name = trimmedEnd(line.substr(nameBegin, close - nameBegin));
    return result;
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return result;
  result.kind = IniLine::Kind::Entry;
  result.name = trimmedEnd(line.substr(0, equals));
  // Offsets count from the start of the text, not of the line. For " key = 12 " first is 1 and
  // equals is 4, so the search starts at 6 and the value spans 7 to 9. An empty value has
  // valueBegin equal to valueEnd.
  std::size_t valueBegin = first + equals + 1;
  while (valueBegin < end && isBlank(text[valueBegin])) ++valueBegin;
  result.valueBegin = valueBegin;
  result.valueEnd = valueBegin + trimmedEnd(text.substr(valueBegin, end - valueBegin)).size();
  return result;
}

bool sameIniName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view iniLineEndAt(std::string_view text, std::size_t end) {
  if (end >= text.size()) return {};
  if (text[end] == '\r') {
    return text.substr(end, end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  if (text[end] == '\n') return text.substr(end, 1);
  return {};
}

std::string_view firstIniLineEnd(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view end = iniLineEndAt(text, i);
    if (!end.empty()) return end;
  }
  return "\n";
}

std::string iniBlock(std::string_view section, const std::vector<std::string>& entries,
                     std::string_view lineEnd) {
  std::string block = "[" + std::string(section) + "]";
  for (const std::string& entry : entries) {
    block += lineEnd;
    block += entry;
  }
  return block;
}

std::string withIniSectionAppended(std::string_view text, std::string_view section,
                                   const std::vector<std::string>& entries) {
  const std::size_t start = iniTextStart(text);
  const std::string_view newLine = firstIniLineEnd(text);
  std::string result(text);
  // The line ends closing the text: the last line's own one and the blank lines after it.
  std::size_t end = text.size();
  int lineEnds = 0;
  // Only counts; no line end is removed. CR LF is two bytes but one line end, and the start bound
  // keeps a byte-order mark out of the scan.
  while (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
    end -= end - 1 > start && text[end - 1] == '\n' && text[end - 2] == '\r' ? 2 : 1;
    ++lineEnds;
  }
  if (end > start) {
    // Three line ends make two blank lines: one closes the last line and two follow. Text ending
    // in one gets two more, and text with three or more gets none. Text holding nothing but line
    // ends is left without this gap.
    for (; lineEnds < 3; ++lineEnds) result += newLine;
  }
  result += iniBlock(section, entries, newLine);
  result += newLine;
  return result;
}

}  // namespace fgx01
