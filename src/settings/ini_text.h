#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fgx01 {

// INI text read line by line the way SimpleIni reads it, so that the settings file and the
// presets can edit their own lines and keep every other byte: CR, LF and NUL end a line; blanks
// before a line are skipped; a line starting with ";" or "#" is a comment; "[name]" starts a
// section (text after "]" does not count); "key=value" is an entry with the blanks around key
// and value left out; anything else counts for nothing. Names are compared without regard to
// ASCII case.

struct IniLine {
  enum class Kind { Blank, Comment, Section, Entry, Other };
  Kind kind = Kind::Blank;
  std::size_t end = 0;         // where the line's line end (or the text) ends it
  std::size_t next = 0;        // where the line after it starts
  std::string_view name;       // a section's name or an entry's key
  std::size_t valueBegin = 0;  // an entry's value
  std::size_t valueEnd = 0;
};

// Where the text proper starts: after a UTF-8 byte-order mark.
std::size_t iniTextStart(std::string_view text);

// The line that starts at position.
IniLine iniLineAt(std::string_view text, std::size_t position);

bool sameIniName(std::string_view a, std::string_view b);

// The line end that follows the line ending at `end`: CR LF, LF or CR; empty at the end of the
// text and before a NUL.
std::string_view iniLineEndAt(std::string_view text, std::size_t end);

// The file's first line end, so that added lines match the rest; LF in a file without any.
std::string_view firstIniLineEnd(std::string_view text);

// "[section]" and the entries, each on a line of its own, without a line end after the last.
std::string iniBlock(std::string_view section, const std::vector<std::string>& entries,
                     std::string_view lineEnd);

// The text with a new block of the section holding the entries at its end, set apart by two
// blank lines as the program has always written sections.
std::string withIniSectionAppended(std::string_view text, std::string_view section,
                                   const std::vector<std::string>& entries);

}  // namespace fgx01
