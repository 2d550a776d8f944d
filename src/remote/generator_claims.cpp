/*
 * Keeps one claim file per generator, so that programs sharing a folder can tell which generators
 * are in use and by whom. The lock on the file, not its existence, marks a generator as taken; the
 * text inside only describes the holder. GeneratorClaims::take() locks the file, writes the text
 * and keeps the descriptor, while running() reads the files that are held, and findHolder()
 * searches that list. File names and values are escaped, so any serial number or path fits in
 * both.
 */
#include "remote/generator_claims.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <utility>

#include "core/system_error_text.h"
#include "device/generator_choice.h"
#include "remote/lock_file.h"

namespace fgx01 {

namespace {

// claimPath() builds names with this prefix and ending and running() finds claims by them, so both
// must use the same pair.
constexpr const char* kClaimPrefix = "fgx01-generator-";
constexpr const char* kClaimEnd = ".lock";
// More than any claim this program writes, even of the longest serial number escaped.
constexpr std::size_t kLongestClaim = 16384;

// Turns every byte outside the plain set into '%' and two hex digits, so "A/1" becomes "A%2F1". No
// slash can then lead out of the folder and no newline can break a claim's lines. '%' is escaped
// too, which keeps different texts different. The unsigned byte keeps the shift within the 16
// digits for bytes above 127.
std::string escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-') {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    }
  }
  return result;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// escaped() undone; a '%' without two hex digits after it, and any byte a hand may have written
// unescaped, stands for itself.
std::string unescaped(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
        hexDigit(text[i + 2]) >= 0) {
      result += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      // Steps over both digits, so decoded text is not decoded again: "%2541" gives "%41", not
      // "A".
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

// One name=value pair per line, the form readClaim() takes apart; a name changed here must change
// there too.
std::string claimText(const ClaimHolder& holder) {
  return "pid=" + std::to_string(holder.pid) + "\ninstance=" + std::to_string(holder.instance) +
         "\nblocks=" + escaped(holder.blocksSuffix) + "\nserial=" + escaped(holder.serial) +
         "\npath=" + escaped(holder.path) + "\n";
}

// The whole text must be a number: "12" gives 12, while "12x" and an empty text give 0, which for
// a pid means no claim.
long numberIn(const std::string& text) {
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0' ? number : 0;
}

// The claim in the open file; a pid of 0 when it holds none (being written, or garbled).
ClaimHolder readClaim(int fd) {
  std::string text(kLongestClaim, '\0');
  const ssize_t length = ::pread(fd, text.data(), text.size(), 0);
  // A failed read returns -1 and is treated like an empty file, leaving the holder at its
  // defaults.
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  ClaimHolder holder;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Accepts a last line without a newline, as in a claim only partly written.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Lines without '=' and unknown names are passed over. If a name comes twice, the later line
    // counts.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = unescaped(line.substr(equals + 1));
    if (name == "pid") {
      // A negative number becomes 0, so it reads as no claim and not as a process.
      holder.pid = static_cast<pid_t>(std::max(numberIn(value), 0L));
    } else if (name == "instance") {
      holder.instance = static_cast<int>(numberIn(value));
    } else if (name == "blocks") {
      holder.blocksSuffix = value;
    } else if (name == "serial") {
      holder.serial = value;
    } else if (name == "path") {
      holder.path = value;
    }
  }
  return holder;
}

}  // namespace

GeneratorClaims::GeneratorClaims(std::string folder, int instance, std::string blocksSuffix)
    : folder_(std::move(folder)), instance_(instance), blocksSuffix_(std::move(blocksSuffix)) {}

// held_ goes with the object, and with it the descriptors that keep the claims.
GeneratorClaims::~GeneratorClaims() = default;

// The serial number is preferred, and the path stands in when there is none. The "sn-" and "path-"
// marks keep a serial from colliding with an equal path. Serial "A/1" in folder "/tmp" gives
// "/tmp/fgx01-generator-sn-A%2F1.lock".
std::string GeneratorClaims::claimPath(const std::string& folder, const HidInterfaceInfo& info) {
  const std::string key =
      info.serialNumber.empty() ? "path-" + escaped(info.path) : "sn-" + escaped(info.serialNumber);
  return folder + "/" + kClaimPrefix + key + kClaimEnd;
}

Result<void, ClaimRefusal> GeneratorClaims::take(const HidInterfaceInfo& info) {
  const std::string path = claimPath(folder_, info);
  // Taking a generator this object already holds succeeds at once, without trying the lock again.
  if (held_.contains(path)) return {};
  // A client tells a held claim from a stale one by a shared lock that it gives back at once;
  // that moment must not pass for a program holding the generator.
  constexpr int kBusyTries = 20;
  Result<LockFile> lock = takeLockFile(path);
  // Counts the try above as the first, so there are at most 20 tries with 19 waits of 5 ms, about
  // 95 ms in all. An error, unlike a busy lock, ends the loop at once.
  for (int tried = 1; lock && lock->busy && tried < kBusyTries; ++tried) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lock = takeLockFile(path);
  }
  // An empty holder tells the caller that the file failed; GeneratorChooser accepts the generator
  // in that case.
  if (!lock) return ClaimRefusal{.holder = std::nullopt, .reason = lock.reason()};
  if (lock->busy) {
    // The other program may let go before this open, or may not have written its text yet. The
    // holder is then a default one with pid 0, but it is still set, so the result remains a
    // refusal.
    const UniqueFd held = openIfHeld(path);
    ClaimHolder holder = held ? readClaim(held.get()) : ClaimHolder{};
    std::string reason = path + ": held by another fgx01";
    if (holder.pid > 0) reason += " (process " + std::to_string(holder.pid) + ")";
    return ClaimRefusal{.holder = std::move(holder), .reason = std::move(reason)};
  }
  // Written only once the lock is held, so two programs do not write the same claim at once.
  const std::string text = claimText({.pid = ::getpid(),
                                      .instance = instance_,
                                      .blocksSuffix = blocksSuffix_,
                                      .serial = info.serialNumber,
                                      .path = info.path});
  const int fd = lock->fd.get();
  // Emptied first, because a shorter text over a longer old claim would leave the old end behind.
  // A partial write counts as a failure too, and the descriptor is then not kept in held_.
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return ClaimRefusal{.holder = std::nullopt,
                        .reason = path + ": cannot be written: " + systemErrorText(errno)};
  }
  // Moving the descriptor here keeps it open after lock is gone; the path is the key the check at
  // the top looks for.
  held_.emplace(path, std::move(lock->fd));
  return {};
}

std::vector<ClaimHolder> GeneratorClaims::running(const std::string& folder) {
  std::vector<ClaimHolder> found;
  DIR* const listing = ::opendir(folder.c_str());
  // A folder that cannot be opened looks the same to the caller as one without claims.
  if (listing == nullptr) return found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(kClaimPrefix) || !name.ends_with(kClaimEnd)) continue;
    const UniqueFd held = openIfHeld(folder + "/" + name);
    // Skips claim files left behind by programs that no longer hold them.
    if (!held) continue;
    ClaimHolder holder = readClaim(held.get());
    // Block names with a folder in them come from no program: such a claim names no blocks.
    if (holder.pid > 0 && holder.blocksSuffix.find('/') == std::string::npos) {
      found.push_back(std::move(holder));
    }
  }
  ::closedir(listing);
  // readdir() gives no fixed order; sorting by instance, then serial, then path makes the list,
  // and the first match in findHolder(), repeatable.
  std::sort(found.begin(), found.end(), [](const ClaimHolder& a, const ClaimHolder& b) {
    return std::tie(a.instance, a.serial, a.path) < std::tie(b.instance, b.serial, b.path);
  });
  return found;
}

// Returns the first match in the order of running(), so the lowest instance wins when several fit.
// The list is a temporary that lives until the loop ends, which is why its entry can be moved out.
std::optional<ClaimHolder> findHolder(const std::string& folder, const std::string& wanted) {
  for (ClaimHolder& holder : GeneratorClaims::running(folder)) {
    if (namesGenerator({.path = holder.path, .serialNumber = holder.serial}, wanted)) {
      return std::move(holder);
    }
  }
  return std::nullopt;
}

}  // namespace fgx01
