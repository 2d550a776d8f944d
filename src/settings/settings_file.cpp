#include "settings/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "core/result.h"
#include "core/safe_file.h"
#include "core/settings_integer.h"
#include "core/system_error_text.h"
#include "settings/ini_text.h"

// Debian builds libsimpleini with the ICU converter, and the header's default converter needs a
// ConvertUTF.h that Debian does not ship. The char interface used here converts nothing either way.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

namespace fgx01 {

namespace {

// Case-insensitive names as with the platform's private-profile functions; one value per key.
// The char interface passes every byte through unchanged, whatever the file's encoding.
void configure(CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetMultiKey(false);
  ini.SetMultiLine(false);
  ini.SetQuotes(false);
  ini.SetSpaces(false);
}

// SimpleIni ends its text at the first NUL byte; a NUL counts as a line end instead, so that
// nothing after one is hidden.
bool load(CSimpleIniA& ini, std::string text) {
  std::replace(text.begin(), text.end(), '\0', '\n');
  configure(ini);
  return ini.LoadData(text) >= 0;
}

// Where the key's value stands, read the way SimpleIni reads entries (ini_text.h).
struct KeyPlace {
  bool keyFound = false;
  std::size_t valueBegin = 0;  // the last entry of the key, where a reader takes it from
  std::size_t valueEnd = 0;
  bool sectionFound = false;
  std::size_t sectionEnd = 0;  // after the last entry (or the header) of the section's last block
};

KeyPlace findKey(std::string_view text, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t position = iniTextStart(text); position < text.size();) {
    const IniLine line = iniLineAt(text, position);
    position = line.next;
    if (line.kind == IniLine::Kind::Section) {
      inSection = sameIniName(line.name, section);
      if (inSection) {
        place.sectionFound = true;
        place.sectionEnd = line.end;
      }
    } else if (line.kind == IniLine::Kind::Entry && inSection) {
      place.sectionEnd = line.end;
      if (sameIniName(line.name, key)) {
        place.keyFound = true;
        place.valueBegin = line.valueBegin;
        place.valueEnd = line.valueEnd;
      }
    }
  }
  return place;
}

// The text with the key set to value, every other byte kept: the value of the key's last entry
// is replaced; a new key goes on a line of its own after the last entry of its section; a new
// section goes at the end.
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  const KeyPlace place = findKey(text, section, key);
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (!place.sectionFound) return withIniSectionAppended(text, section, {entry});
  std::string result(text);
  if (place.keyFound) {
    result.replace(place.valueBegin, place.valueEnd - place.valueBegin, value);
    return result;
  }
  std::string_view lineEnd = iniLineEndAt(text, place.sectionEnd);
  if (lineEnd.empty()) lineEnd = firstIniLineEnd(text);
  result.insert(place.sectionEnd, std::string(lineEnd) + entry);
  return result;
}

// Whether both hold the same sections, keys and values.
bool sameEntries(const CSimpleIniA& expected, const CSimpleIniA& actual) {
  CSimpleIniA::TNamesDepend sections;
  CSimpleIniA::TNamesDepend actualSections;
  expected.GetAllSections(sections);
  actual.GetAllSections(actualSections);
  if (sections.size() != actualSections.size()) return false;
  for (const CSimpleIniA::Entry& section : sections) {
    CSimpleIniA::TNamesDepend keys;
    CSimpleIniA::TNamesDepend actualKeys;
    expected.GetAllKeys(section.pItem, keys);
    if (!actual.GetAllKeys(section.pItem, actualKeys) || keys.size() != actualKeys.size()) {
      return false;
    }
    for (const CSimpleIniA::Entry& key : keys) {
      const char* const want = expected.GetValue(section.pItem, key.pItem, nullptr);
      const char* const have = actual.GetValue(section.pItem, key.pItem, nullptr);
      if (want == nullptr || have == nullptr || std::strcmp(want, have) != 0) return false;
    }
  }
  return true;
}

// The edited text read back must hold what the old text with the value set holds, nothing more
// or less; a file laid out so that the edit would not read back that way is not written.
bool readsAsExpected(const std::string& old, const std::string& edited, const std::string& section,
                     const std::string& key, const std::string& value) {
  CSimpleIniA expected;
  CSimpleIniA actual;
  if (!load(expected, old) || !load(actual, edited)) return false;
  if (expected.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
  return sameEntries(expected, actual);
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : file_(std::move(path), kFileByteLimit) {}

int SettingsFile::readInteger(const std::string& section, const std::string& key,
                              int defaultValue) const {
  const std::optional<std::string> text = readText(section, key);
  if (!text) return defaultValue;
  return parseSettingsInteger(*text).value_or(defaultValue);
}

std::optional<std::string> SettingsFile::readText(const std::string& section,
                                                  const std::string& key) const {
  const Result<FileContent> file = file_.read(path());
  if (!file || !file->exists) return std::nullopt;
  CSimpleIniA ini;
  if (!load(ini, file->bytes)) return std::nullopt;
  const char* const value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  return std::string(std::string_view(value).substr(0, kValueLengthLimit));
}

Result<void> SettingsFile::check() const {
  const Result<std::string, FileProblem> bytes = readRegularFile(path(), kFileByteLimit);
  if (bytes || bytes.failure().missing()) return {};
  reportFailure(DiagnosticArea::Settings, path() + " cannot be used: " + bytes.reason());
  return Failure{bytes.reason()};
}

Result<void> SettingsFile::checkWritable() const {
  const Result<std::string, FileProblem> followed = followLinks(path());
  if (!followed) return Failure{followed.reason()};
  const std::string& target = *followed;
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    return Failure{systemErrorText(errno)};
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  if (::access(folder.c_str(), W_OK) != 0) {
    return Failure{"the folder " + folder + ": " + systemErrorText(errno)};
  }
  return {};
}

Result<void> SettingsFile::writeInteger(const std::string& section, const std::string& key,
                                        int value) {
  return writeText(section, key, std::to_string(value));
}

Result<void> SettingsFile::writeText(const std::string& section, const std::string& key,
                                     const std::string& value) {
  Result<void> stored = store(section, key, value);
  if (!stored) {
    stored =
        Failure{"cannot store " + section + "/" + key + " in " + path() + ": " + stored.reason()};
    reportFailure(DiagnosticArea::Settings, stored.reason());
  }
  return stored;
}

Result<void> SettingsFile::store(const std::string& section, const std::string& key,
                                 const std::string& text) {
  const Result<std::string> found = file_.target();
  if (!found) return Failure{found.reason()};
  const std::string& target = *found;
  const Result<FileContent> file = file_.read(target);
  if (!file) return Failure{file.reason()};

  std::string edited = withValue(file->bytes, section, key, text);
  // Where a malformed line makes SimpleIni read the edited line as part of something else, the
  // key goes into a block of its section of its own at the end instead; failing that, nothing is
  // written.
  if (!readsAsExpected(file->bytes, edited, section, key, text)) {
    edited = withIniSectionAppended(file->bytes, section, {key + "=" + text});
    if (!readsAsExpected(file->bytes, edited, section, key, text)) {
      return Failure{target + " is laid out so that the new value would not read back"};
    }
  }
  return replaceFile(target, *file, edited);
}

}  // namespace fgx01
