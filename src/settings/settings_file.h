#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/safe_file.h"
#include "settings/replaced_file.h"

namespace fgx01 {

// The per-user INI file of integer settings. Nothing is cached: every read loads the file afresh,
// since another program may have changed it, and every write reaches the disk before it returns.
class SettingsFile {
 public:
  // Values longer than this are cut there before they are read as integers.
  static constexpr std::size_t kValueLengthLimit = 2047;
  // A file larger than this is neither read (every value is its default) nor rewritten; the
  // program's own sections take a few hundred bytes.
  static constexpr std::uint64_t kFileByteLimit = 16 * 1024 * 1024;
  // A temporary file of a write that never finished ("FGX01.ini.tmp<pid>-<n>") is removed once its
  // process has ended, or once it is this old whatever its process.
  static constexpr long kLeftoverAgeSeconds = kLeftoverTemporaryAgeSeconds;

  // Binds to the full file path; the disk is not touched until the first read or write.
  explicit SettingsFile(std::string path);

  const std::string& path() const { return file_.path(); }

  // The integer stored under section and key (names compared without regard to case), or
  // defaultValue when the file, section or key is missing or the value is not an integer. A file
  // that is no regular file (a FIFO, a device) or is larger than kFileByteLimit gives the
  // defaults too, without waiting on it.
  int readInteger(const std::string& section, const std::string& key, int defaultValue) const;

  // The text stored under section and key, cut at kValueLengthLimit; nullopt where readInteger
  // would give its default because the file, section or key is missing or unusable.
  std::optional<std::string> readText(const std::string& section, const std::string& key) const;

  // Whether the file can be used: a readable regular file, or missing (the first write creates
  // it). Otherwise the reason for a box, "Not a regular file", "File larger than 16 MiB" or the
  // system's text, also reported with the path (area Settings); reads then give the defaults and
  // writes fail.
  Result<void> check() const;

  // Whether a write could replace the file: the file, where it exists, and its folder, which
  // takes the new file before the rename, must be writable. Otherwise the reason, the system's
  // text, for a folder after "the folder <path>: ". Nothing is written.
  Result<void> checkWritable() const;

  // Stores value as decimal text. Only the value of that key changes (or one line is added for
  // it); every other byte of the file stays as it was. The new file replaces the old one in a
  // single rename, so a failure leaves the old file as it was; its reason names the file and the
  // step that failed (reading, the temporary file, writing, fsync, the rename) with the system's
  // text, and is reported (area Settings). A symbolic link is written through: its target is
  // replaced and the link stays. The first write also removes temporary files that earlier writes
  // left behind.
  Result<void> writeInteger(const std::string& section, const std::string& key, int value);
  // The same for a text value, stored as given (one line: no line end in it).
  Result<void> writeText(const std::string& section, const std::string& key,
                         const std::string& value);

 private:
  Result<void> store(const std::string& section, const std::string& key, const std::string& text);

  ReplacedFile file_;
};

}  // namespace fgx01
