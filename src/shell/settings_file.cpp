#include "shell/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "core/result.h"
#include "core/safe_file.h"
#include "core/settings_integer.h"

// Debian builds libsimpleini with the ICU converter, and the header's default converter needs a
// ConvertUTF.h that Debian does not ship. The char interface used here converts nothing either way.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

namespace fgx01 {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kTemporaryInfix = ".tmp";

struct FileBytes {
  bool exists = false;
  mode_t mode = 0;
  std::string bytes;
};

// The whole file; a missing file is an empty one. Anything else that cannot be read, is no
// regular file or is too large fails with the reason, so that a writer never replaces what it
// could not read.
Result<FileBytes> readFile(const std::string& path) {
  FileProblem problem;
  const UniqueFd fd = openRegularFile(path, SettingsFile::kFileByteLimit, problem);
  if (!fd) {
    if (problem.kind == FileProblem::Kind::System && problem.error == ENOENT) return FileBytes{};
    return Failure{problem.reason()};
  }
  FileBytes file;
  file.exists = true;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return Failure{std::strerror(errno)};
  file.mode = status.st_mode & 07777;
  if (const FileProblem readProblem =
          readToEnd(fd.get(), SettingsFile::kFileByteLimit, file.bytes)) {
    return Failure{readProblem.reason()};
  }
  return file;
}

// Case-insensitive names as with the platform's private-profile functions; one value per key.
// The char interface passes every byte through unchanged, whatever the file's encoding.
void configure(CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetMultiKey(false);
  ini.SetMultiLine(false);
  ini.SetQuotes(false);
  ini.SetSpaces(false);
}

bool isLineEnd(char c) {
  return c == '\n' || c == '\r' || c == '\0';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// SimpleIni ends its text at the first NUL byte; a NUL counts as a line end instead, so that
// nothing after one is hidden.
bool load(CSimpleIniA& ini, std::string text) {
  std::replace(text.begin(), text.end(), '\0', '\n');
  configure(ini);
  return ini.LoadData(text) >= 0;
}

bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The line end that follows the line ending at `end`: CR LF, LF or CR; empty at the end of the
// text and before a NUL.
std::string_view lineEndAt(std::string_view text, std::size_t end) {
  if (end >= text.size()) return {};
  if (text[end] == '\r') {
    return text.substr(end, end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  if (text[end] == '\n') return text.substr(end, 1);
  return {};
}

// The file's first line end, so that added lines match the rest; LF in a file without any.
std::string_view firstLineEnd(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view end = lineEndAt(text, i);
    if (!end.empty()) return end;
  }
  return "\n";
}

// Where the key's value stands, read line by line the way SimpleIni reads entries: blank lines
// and lines starting with ";" or "#" are skipped, "[name]" starts a section, "key=value" is an
// entry with the blanks around key and value left out, anything else is ignored.
struct KeyPlace {
  bool keyFound = false;
  std::size_t valueBegin = 0;  // the last entry of the key, where a reader takes it from
  std::size_t valueEnd = 0;
  bool sectionFound = false;
  std::size_t sectionEnd = 0;  // after the last entry (or the header) of the section's last block
};

KeyPlace findKey(std::string_view text, std::size_t start, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  std::size_t position = start;
  while (position < text.size()) {
    std::size_t end = position;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    std::size_t first = position;
    while (first < end && isBlank(text[first])) ++first;
    const std::string_view line = text.substr(first, end - first);
    position = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t nameBegin = 1;
      while (nameBegin < line.size() && isBlank(line[nameBegin])) ++nameBegin;
      const std::size_t close = line.find(']', nameBegin);
      if (close == std::string_view::npos) continue;
      inSection = sameName(trimmedEnd(line.substr(nameBegin, close - nameBegin)), section);
      if (inSection) {
        place.sectionFound = true;
        place.sectionEnd = end;
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0 || !inSection) continue;
    place.sectionEnd = end;
    if (!sameName(trimmedEnd(line.substr(0, equals)), key)) continue;
    std::size_t valueBegin = first + equals + 1;
    while (valueBegin < end && isBlank(text[valueBegin])) ++valueBegin;
    place.keyFound = true;
    place.valueBegin = valueBegin;
    place.valueEnd = valueBegin + trimmedEnd(text.substr(valueBegin, end - valueBegin)).size();
  }
  return place;
}

// The text with a new block of the section holding only the entry at its end, set apart by two
// blank lines as the program has always written sections.
std::string withSectionAppended(std::string_view text, std::string_view section,
                                std::string_view entry) {
  const std::size_t start = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  const std::string_view newLine = firstLineEnd(text);
  std::string result(text);
  // The line ends closing the text: the last line's own one and the blank lines after it.
  std::size_t end = text.size();
  int lineEnds = 0;
  while (end > start && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
    end -= end - 1 > start && text[end - 1] == '\n' && text[end - 2] == '\r' ? 2 : 1;
    ++lineEnds;
  }
  if (end > start) {
    for (; lineEnds < 3; ++lineEnds) result += newLine;
  }
  result += '[';
  result += section;
  result += ']';
  result += newLine;
  result += entry;
  result += newLine;
  return result;
}

// The text with the key set to value, every other byte kept: the value of the key's last entry
// is replaced; a new key goes on a line of its own after the last entry of its section; a new
// section goes at the end.
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::size_t start = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  const KeyPlace place = findKey(text, start, section, key);
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (!place.sectionFound) return withSectionAppended(text, section, entry);
  std::string result(text);
  if (place.keyFound) {
    result.replace(place.valueBegin, place.valueEnd - place.valueBegin, value);
    return result;
  }
  std::string_view lineEnd = lineEndAt(text, place.sectionEnd);
  if (lineEnd.empty()) lineEnd = firstLineEnd(text);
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

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file next to path, so that the rename stays within one file system. Created with the
// usual 0666 less the umask rather than mkstemp's 0600.
int createTemporary(const std::string& path, std::string& temporaryPath) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = path + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "-" +
                    std::to_string(serial++);
    const int fd =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process id in the name of a temporary file made for `file` ("<file>.tmp<pid>-<n>"), or
// nullopt for every other name. A pid too large for any process counts as LLONG_MAX.
std::optional<long long> temporaryFilePid(std::string_view name, std::string_view file) {
  if (!name.starts_with(file)) return std::nullopt;
  name.remove_prefix(file.size());
  if (!name.starts_with(kTemporaryInfix)) return std::nullopt;
  name.remove_prefix(kTemporaryInfix.size());
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !digits(name.substr(0, dash)) ||
      !digits(name.substr(dash + 1))) {
    return std::nullopt;
  }
  long long pid = 0;
  for (const char c : name.substr(0, dash)) {
    pid = pid > (LLONG_MAX - 9) / 10 ? LLONG_MAX : pid * 10 + (c - '0');
  }
  return pid;
}

bool processRunning(long long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (pid == ::getpid()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporary files of writes to `file` that were killed before their rename: regular
// files of the user's own with exactly that name pattern, whose process has ended or that are
// older than kLeftoverAgeSeconds. Nothing else in the folder is looked at twice.
void removeLeftoverTemporaries(const std::string& file) {
  DIR* const folder = ::opendir(folderOf(file).c_str());
  if (folder == nullptr) return;
  const std::string name = nameOf(file);
  std::vector<std::string> leftovers;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(folder)) {
    const std::optional<long long> pid = temporaryFilePid(entry->d_name, name);
    if (!pid) continue;
    struct stat status {};
    if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
    if (now - status.st_mtime > SettingsFile::kLeftoverAgeSeconds || !processRunning(*pid)) {
      leftovers.emplace_back(entry->d_name);
    }
  }
  for (const std::string& leftover : leftovers) ::unlinkat(::dirfd(folder), leftover.c_str(), 0);
  ::closedir(folder);
}

// Makes the rename itself survive a power loss. The new content is already in place when this
// runs, so a folder that cannot be synced does not turn the write into a failure.
void syncFolderOf(const std::string& path) {
  const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Which step of a replacement failed, on which file, and the system's reason.
Failure stepFailed(const char* step, const std::string& file, int error) {
  return Failure{std::string(step) + " " + file + ": " + std::strerror(error != 0 ? error : EIO)};
}

Result<void> replaceFile(const std::string& path, std::string_view bytes,
                         std::optional<mode_t> mode) {
  std::string temporaryPath;
  const int fd = createTemporary(path, temporaryPath);
  if (fd < 0) return stepFailed("cannot create the temporary file", temporaryPath, errno);
  std::optional<Failure> failure;
  errno = 0;
  if (mode && ::fchmod(fd, *mode) != 0) {
    failure = stepFailed("cannot give the old file's mode to", temporaryPath, errno);
  } else if (!writeAll(fd, bytes)) {
    failure = stepFailed("cannot write", temporaryPath, errno);
  } else if (::fsync(fd) != 0) {
    failure = stepFailed("cannot fsync", temporaryPath, errno);
  }
  if (::close(fd) != 0 && !failure) failure = stepFailed("cannot close", temporaryPath, errno);
  if (!failure && ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
    failure = stepFailed(("cannot rename " + temporaryPath + " to").c_str(), path, errno);
  }
  if (failure) {
    ::unlink(temporaryPath.c_str());
    return *failure;
  }
  syncFolderOf(path);
  return {};
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

int SettingsFile::readInteger(const std::string& section, const std::string& key,
                              int defaultValue) const {
  const Result<FileBytes> file = readFile(path_);
  if (!file || !file->exists) return defaultValue;
  CSimpleIniA ini;
  if (!load(ini, file->bytes)) return defaultValue;
  const char* const value = ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return defaultValue;
  const std::string_view text = std::string_view(value).substr(0, kValueLengthLimit);
  return parseSettingsInteger(text).value_or(defaultValue);
}

Result<void> SettingsFile::check() const {
  std::string bytes;
  const FileProblem problem = readRegularFile(path_, kFileByteLimit, bytes);
  if (!problem || (problem.kind == FileProblem::Kind::System && problem.error == ENOENT)) return {};
  reportFailure(DiagnosticArea::Settings, path_ + " cannot be used: " + problem.reason());
  return Failure{problem.reason()};
}

Result<void> SettingsFile::writeInteger(const std::string& section, const std::string& key,
                                        int value) {
  Result<void> stored = store(section, key, value);
  if (!stored) {
    stored =
        Failure{"cannot store " + section + "/" + key + " in " + path_ + ": " + stored.reason()};
    reportFailure(DiagnosticArea::Settings, stored.reason());
  }
  return stored;
}

Result<void> SettingsFile::store(const std::string& section, const std::string& key, int value) {
  // A link is written through: the new file goes beside its target and replaces the target.
  std::string target;
  if (const FileProblem problem = followLinks(path_, target)) {
    return Failure{"cannot look up " + path_ + ": " + problem.reason()};
  }
  if (!leftoversRemoved_) {
    leftoversRemoved_ = true;
    removeLeftoverTemporaries(path_);
    if (target != path_) removeLeftoverTemporaries(target);
  }

  const Result<FileBytes> file = readFile(target);
  if (!file) return Failure{"cannot read " + target + ": " + file.reason()};
  // Replacing by rename would get past a read-only file, which the user meant to keep as it is.
  if (file->exists && ::access(target.c_str(), W_OK) != 0) {
    return stepFailed("may not write", target, errno);
  }

  const std::string text = std::to_string(value);
  std::string edited = withValue(file->bytes, section, key, text);
  // Where a malformed line makes SimpleIni read the edited line as part of something else, the
  // key goes into a block of its section of its own at the end instead; failing that, nothing is
  // written.
  if (!readsAsExpected(file->bytes, edited, section, key, text)) {
    edited = withSectionAppended(file->bytes, section, key + "=" + text);
    if (!readsAsExpected(file->bytes, edited, section, key, text)) {
      return Failure{target + " is laid out so that the new value would not read back"};
    }
  }
  return replaceFile(target, edited,
                     file->exists ? std::optional<mode_t>(file->mode) : std::nullopt);
}

}  // namespace fgx01
