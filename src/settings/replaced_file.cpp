/*
 * Prepares the replacement of a file: finds where its path leads, clears leftovers, and reads its
 * content within a limit.
 */
#include "settings/replaced_file.h"

#include <utility>

namespace fgx01 {

ReplacedFile::ReplacedFile(std::string path, std::uint64_t byteLimit)
    : path_(std::move(path)), byteLimit_(byteLimit) {}

Result<std::string> ReplacedFile::target() {
  Result<std::string, FileProblem> target = followLinks(path_);
  if (!target) return Failure{"cannot look up " + path_ + ": " + target.reason()};
  if (!leftoversRemoved_) {
    // Set only after a successful lookup, so a failed first call leaves the removal to the next
    // one.
    leftoversRemoved_ = true;
    removeLeftoverTemporaries(path_);
    if (*target != path_) removeLeftoverTemporaries(*target);
  }
  return std::move(*target);
}

Result<FileContent> ReplacedFile::read(const std::string& file) const {
  Result<FileContent> content = readFileIfPresent(file, byteLimit_);
  if (!content) return Failure{"cannot read " + file + ": " + content.reason()};
  return content;
}

}  // namespace fgx01
