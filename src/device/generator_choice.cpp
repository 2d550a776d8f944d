/*
 * Compares and names generators by serial number where there is one, and by device path otherwise.
 */
#include "device/generator_choice.h"

#include <filesystem>
#include <system_error>

namespace fgx01 {

namespace {

std::string resolved(const std::string& path) {
  std::error_code failed;
  const std::filesystem::path target = std::filesystem::canonical(path, failed);
  // A path that cannot be resolved, such as a missing node, is compared as written.
  return failed ? path : target.string();
}

}  // namespace

bool namesGenerator(const HidInterfaceInfo& info, const std::string& wanted) {
  if (wanted.empty()) return false;
  if (!info.serialNumber.empty() && info.serialNumber == wanted) return true;
  if (info.path == wanted) return true;
  // Only an absolute path is resolved, so a serial number is never looked up as a file in the
  // current folder.
  return wanted.front() == '/' && resolved(wanted) == resolved(info.path);
}

bool sameGenerator(const HidInterfaceInfo& followed, const HidInterfaceInfo& listed) {
  // With a serial number known, an equal path is not enough: another device may have taken the
  // node.
  if (!followed.serialNumber.empty()) return listed.serialNumber == followed.serialNumber;
  return listed.path == followed.path;
}

std::string generatorName(const HidInterfaceInfo& info) {
  return info.serialNumber.empty() ? info.path : info.serialNumber;
}

}  // namespace fgx01
