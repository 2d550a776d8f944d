#include "shell/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "core/settings_integer.h"

// Debian builds libsimpleini with the ICU converter, and the header's default converter needs a
// ConvertUTF.h that Debian does not ship. The char interface used here converts nothing either way.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct FileBytes {
  bool exists = false;
  mode_t mode = 0;
  std::string bytes;
};

// The whole file; a missing file is an empty one, anything else unreadable is nullopt so that a
// writer never replaces a file it could not read.
std::optional<FileBytes> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<FileBytes>(FileBytes{}) : std::nullopt;
  FileBytes file;
  file.exists = true;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0;
  file.mode = status.st_mode & 07777;
  char buffer[65536];
  while (ok) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    file.bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return ok ? std::optional<FileBytes>(std::move(file)) : std::nullopt;
}

// Case-insensitive names as with the platform's private-profile functions; one value per key.
// UTF-8 mode lets Save put back a byte-order mark the file started with; the char interface passes
// every other byte through unchanged, whatever the file's encoding.
void configure(CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetMultiKey(false);
  ini.SetMultiLine(false);
  ini.SetQuotes(false);
  ini.SetSpaces(false);
}

std::string_view trimmed(std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

// Where the comment lines (with the blank lines among them) after the file's last entry begin.
// SimpleIni keeps a comment only with the entry that follows it and would drop these, so they are
// set aside and put back after the saved text. text.size() when there are none, or when the file
// holds no entry at all and SimpleIni keeps its comment as the file comment.
std::size_t trailingCommentsStart(std::string_view text) {
  std::size_t start = text.size();
  bool hasComment = false;
  while (start > 0) {
    const std::size_t contentEnd = text[start - 1] == '\n' ? start - 1 : start;
    const std::size_t newline =
        contentEnd == 0 ? std::string_view::npos : text.rfind('\n', contentEnd - 1);
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    const std::string_view line = trimmed(text.substr(lineStart, contentEnd - lineStart));
    if (!line.empty() && line.front() != ';' && line.front() != '#') break;
    hasComment = hasComment || !line.empty();
    start = lineStart;
  }
  return start > 0 && hasComment ? start : text.size();
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// A new file next to path, so that the rename stays within one file system. Created with the
// usual 0666 less the umask rather than mkstemp's 0600.
int createTemporary(const std::string& path, std::string& temporaryPath) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself survive a power loss. The new content is already in place when this
// runs, so a folder that cannot be synced does not turn the write into a failure.
void syncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool replaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  std::string temporaryPath;
  const int fd = createTemporary(path, temporaryPath);
  if (fd < 0) return false;
  bool ok = (!mode || ::fchmod(fd, *mode) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporaryPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  syncFolderOf(path);
  return true;
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

int SettingsFile::readInteger(const std::string& section, const std::string& key,
                              int defaultValue) const {
  const std::optional<FileBytes> file = readFile(path_);
  if (!file || !file->exists) return defaultValue;
  CSimpleIniA ini;
  configure(ini);
  if (ini.LoadData(file->bytes) < 0) return defaultValue;
  const char* const value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return defaultValue;
  const std::string_view text = std::string_view(value).substr(0, kValueLengthLimit);
  return parseSettingsInteger(text).value_or(defaultValue);
}

bool SettingsFile::writeInteger(const std::string& section, const std::string& key, int value) {
  const std::optional<FileBytes> file = readFile(path_);
  if (!file) return false;
  // Replacing by rename would get past a read-only file, which the user meant to keep as it is.
  if (file->exists && ::access(path_.c_str(), W_OK) != 0) return false;

  std::string_view text = file->bytes;
  const bool hasBom = text.starts_with(kUtf8Bom);
  if (hasBom) text.remove_prefix(kUtf8Bom.size());
  const std::size_t trailingStart = trailingCommentsStart(text);

  CSimpleIniA ini;
  configure(ini);
  if (ini.LoadData(text.data(), trailingStart) < 0) return false;
  if (ini.SetValue(section.c_str(), key.c_str(), std::to_string(value).c_str()) < 0) return false;
  std::string bytes;
  if (ini.Save(bytes, hasBom) < 0) return false;
  bytes.append(text.substr(trailingStart));
  return replaceFile(path_, bytes, file->exists ? std::optional<mode_t>(file->mode) : std::nullopt);
}
