#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "other_user.h"

namespace fgx01 {

// Files of the tests that read and write files of their own.

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The names in folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A new folder in the temporary folder, mode 0700 (mkdtemp) like a runtime folder, removed with
// everything in it, write permission given back first where a test took it away.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }
  // The path of name in the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Permission bits do not stop root: as root, check runs in a child process as the other user, to
// whom folder and everything in it are given first. Whether check returned true.
inline bool checkedWithoutRoot(const std::filesystem::path& folder,
                               const std::function<bool()>& check) {
  if (!canSwitchUser()) return check();
  std::vector<std::filesystem::path> paths = {folder};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    paths.push_back(entry.path());
  }
  for (const std::filesystem::path& path : paths) {
    if (::lchown(path.c_str(), kOtherUser, kOtherGroup) != 0) {
      ADD_FAILURE() << "cannot give " << path << " away: " << std::strerror(errno);
      return false;
    }
  }
  const int status = runAsOtherUser(check);
  if (status != 0 && status != 1) ADD_FAILURE() << "the check could not run as user " << kOtherUser;
  return status == 0;
}

}  // namespace fgx01
