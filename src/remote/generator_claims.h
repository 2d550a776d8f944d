#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/safe_file.h"
#include "device/hid_bus.h"

namespace fgx01 {

// A program holds the generator it drives for its whole run with an exclusive flock on a claim
// file in the block folder, "fgx01-generator-<key>.lock": <key> is "sn-" and the serial number,
// or "path-" and the device path when the generator has none, every byte outside A-Z a-z 0-9
// . _ - written as %XX (upper-case hex), so that a serial number from a device never names
// another file. The file holds "name=value" lines (pid, instance, blocks, serial, path), values
// escaped the same way; the clients find a generator's program and its blocks through them.
//
// The kernel drops the lock however the program ends; a claim file nobody holds is stale and is
// taken over. Claim files are never removed: removing would race with a program opening one.

// Who holds a generator, as its claim file says.
struct ClaimHolder {
  pid_t pid = 0;
  int instance = 1;
  std::string blocksSuffix;  // what the holder's block names carry (RemoteBlocks::blocksSuffix())
  std::string serial;
  std::string path;
};

// Why a generator could not be taken: the holder when another running program holds it; the
// reason is always set.
struct ClaimRefusal {
  std::optional<ClaimHolder> holder;
  std::string reason;
};

// The generators this program holds; the locks go when the object goes.
class GeneratorClaims {
 public:
  GeneratorClaims(std::string folder, int instance, std::string blocksSuffix);
  ~GeneratorClaims();
  GeneratorClaims(const GeneratorClaims&) = delete;
  GeneratorClaims& operator=(const GeneratorClaims&) = delete;

  // Takes the generator for the rest of the run: the lock, then the claim rewritten with this
  // program's pid, instance and blocks. Taking one this object holds already succeeds again.
  Result<void, ClaimRefusal> take(const HidInterfaceInfo& info);

  static std::string claimPath(const std::string& folder, const HidInterfaceInfo& info);
  // The claims in folder that a running program holds (another open file holds the claim's
  // flock; a lock this process holds counts too), by instance.
  static std::vector<ClaimHolder> running(const std::string& folder);

 private:
  std::string folder_;
  int instance_;
  std::string blocksSuffix_;
  std::map<std::string, UniqueFd> held_;  // by claim file
};

// The running program that holds the generator wanted names (its serial number or its path; a
// symbolic link names what it points to), if any.
std::optional<ClaimHolder> findHolder(const std::string& folder, const std::string& wanted);

}  // namespace fgx01
