#pragma once

#include <cstddef>
#include <string>

// The per-user INI file of integer settings. Nothing is cached: every read loads the file afresh,
// since another program may have changed it, and every write reaches the disk before it returns.
class SettingsFile {
 public:
  // Values longer than this are cut there before they are read as integers.
  static constexpr std::size_t kValueLengthLimit = 2047;

  // Binds to the full file path; the disk is not touched until the first read or write.
  explicit SettingsFile(std::string path);

  const std::string& path() const { return path_; }

  // The integer stored under section and key (names compared without regard to case), or
  // defaultValue when the file, section or key is missing or the value is not an integer.
  int readInteger(const std::string& section, const std::string& key, int defaultValue) const;

  // Stores value as decimal text, keeping everything else in the file. The new file replaces the
  // old one in a single rename, so a failure (false) leaves the old file as it was.
  bool writeInteger(const std::string& section, const std::string& key, int value);

 private:
  std::string path_;
};
