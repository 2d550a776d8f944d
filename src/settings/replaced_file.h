#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "core/safe_file.h"

namespace fgx01 {

// A file of the settings folder that every write replaces whole (replaceFile()) after reading it
// afresh, since another program may have written it since: the opening of such a write, shared by
// the settings file and the presets file.
class ReplacedFile {
 public:
  // Binds to the full file path; the disk is not touched until the first call.
  ReplacedFile(std::string path, std::uint64_t byteLimit);

  const std::string& path() const { return path_; }

  // The first step of a write: the file to replace. A symbolic link is written through, so this
  // is where the path leads now (the new file goes beside the link's target and replaces it). The
  // first call also removes the temporary files that earlier writes killed before their rename
  // left beside the path and beside its target.
  Result<std::string> target();

  // What file (the path, or a write's target) holds right now: a missing file counts as empty;
  // one that cannot be read, or is larger than the byte limit, fails with the file's name, so that
  // a write never replaces what it could not read.
  Result<FileContent> read(const std::string& file) const;

 private:
  std::string path_;
  std::uint64_t byteLimit_;
  bool leftoversRemoved_ = false;
};

}  // namespace fgx01
