#include "settings/preset_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#include "core/diagnostics.h"
#include "core/safe_file.h"
#include "settings/preset_text.h"

namespace fgx01 {

namespace {

bool validSlot(int number) {
  return number >= 1 && number <= PresetStore::kSlots;
}

Failure noSuchSlot(int number) {
  return Failure{"there is no preset slot " + std::to_string(number) + "; the slots are 1 to " +
                 std::to_string(PresetStore::kSlots)};
}

// An exclusive lock on a file beside the presets file, held while the fd lives: the read, edit
// and rename of one save cannot interleave with another's, which would lose one of them. The
// lock file is the user's own and only the user may open it (0600): a lock on the folder, which
// anyone who can read the folder can take, let another user hold every save for the whole wait.
// A lock file that cannot be made, or that is not the user's regular file, gives no lock, and
// the save goes on as it would without one.
Result<UniqueFd> lockBeside(const std::string& file) {
  const std::string lockPath = file + PresetStore::kLockSuffix;
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return UniqueFd();
  struct stat status {};
  if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return UniqueFd();
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(PresetStore::kLockWaitMilliseconds);
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return UniqueFd();
    if (std::chrono::steady_clock::now() >= deadline) {
      return Failure{"another program has been saving presets to " + file + " for " +
                     std::to_string(PresetStore::kLockWaitMilliseconds / 1000) + " s"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

PresetStore::PresetStore(std::string filePath) : file_(std::move(filePath), kFileByteLimit) {}

std::array<std::optional<PanelPreset>, PresetStore::kSlots> PresetStore::load() const {
  const Result<FileContent> file = file_.read(path());
  if (!file) return {};
  return readPresets(file->bytes);
}

PresetStore::Contents PresetStore::read() const {
  Contents contents;
  const Result<FileContent> file = file_.read(path());
  if (!file) {
    contents.problem = file.reason();
    return contents;
  }
  contents.presets = readPresets(file->bytes);
  for (const UnreadablePreset& unreadable : unreadablePresets(file->bytes)) {
    contents.unreadable.push_back(unreadable.number);
    contents.problem += contents.problem.empty() ? path() + ": " : "; ";
    contents.problem += "preset " + std::to_string(unreadable.number) + " cannot be read (" +
                        unreadable.reason + ")";
  }
  return contents;
}

std::optional<PanelPreset> PresetStore::slot(int number) const {
  if (!validSlot(number)) return std::nullopt;
  return load()[number - 1];
}

Result<void> PresetStore::save(int number, const PanelPreset& preset) {
  if (!validSlot(number)) return noSuchSlot(number);
  if (const Result<void> usable = checkPanelPreset(preset); !usable) {
    return Failure{"cannot save preset " + std::to_string(number) + ": " + usable.reason()};
  }
  return storeReported(number, &preset, "save");
}

Result<void> PresetStore::clear(int number) {
  if (!validSlot(number)) return noSuchSlot(number);
  return storeReported(number, nullptr, "clear");
}

Result<void> PresetStore::storeReported(int number, const PanelPreset* preset, const char* action) {
  Result<void> stored = store(number, preset);
  if (!stored) {
    stored = Failure{std::string("cannot ") + action + " preset " + std::to_string(number) +
                     " in " + path() + ": " + stored.reason()};
    reportFailure(DiagnosticArea::Settings, stored.reason());
  }
  return stored;
}

Result<void> PresetStore::store(int number, const PanelPreset* preset) {
  const Result<std::string> found = file_.target();
  if (!found) return Failure{found.reason()};
  const std::string& target = *found;
  // Clearing a slot of a file that is not there changes nothing, and makes no lock file either.
  struct stat status {};
  if (preset == nullptr && ::lstat(target.c_str(), &status) != 0 && errno == ENOENT) return {};
  const Result<UniqueFd> lock = lockBeside(target);
  if (!lock) return Failure{lock.reason()};
  // Read under the lock, so that the other slots are what the last save left.
  const Result<FileContent> file = file_.read(target);
  if (!file) return Failure{file.reason()};
  const std::string edited = withPreset(file->bytes, number, preset);
  if (edited == file->bytes) return {};
  if (edited.size() > kFileByteLimit) {
    return Failure{"cannot write " + target + ": the presets would take more than " +
                   std::to_string(kFileByteLimit / kMebibyte) + " MiB"};
  }
  return replaceFile(target, *file, edited);
}

}  // namespace fgx01
