/*
 * Builds the text lines that describe each generator on a bus. listGenerators() filters the
 * enumerated interfaces, tries to open each one and, when verbose, has its report descriptor read
 * and checked. Failures become part of the text, so one unusable device does not end the listing.
 */
#include "device/generator_listing.h"

#include "device/hid_link.h"
#include "device/report_descriptor.h"

namespace fgx01 {

namespace {

// Both opens the link makes, closed again at once.
Result<void> canOpen(HidBus& bus, const std::string& path) {
  // The first refusal ends the test and supplies the reason. Each handle is closed before the next
  // open, so none outlives the call.
  for (const HidAccess access : {HidAccess::Write, HidAccess::Read}) {
    const Result<HidBus::Handle> handle = bus.open(path, access);
    if (!handle) return Failure{handle.reason()};
    bus.close(*handle);
  }
  return {};
}

std::string descriptorVerdict(const std::string& descriptorPath) {
  if (descriptorPath.empty()) return "no report descriptor to read: not a hidraw device";
  const Result<OutputReports> reports = readOutputReportsFile(descriptorPath);
  if (!reports) return reports.reason();
  const Result<void> fits = checkOutputReports(*reports);
  return fits ? "fits: one unnumbered output report of 64 bytes" : "does not fit: " + fits.reason();
}

}  // namespace

std::string sysfsReportDescriptorPath(const std::string& devicePath) {
  const std::string prefix = "/dev/hidraw";
  // The bare prefix without a number is refused, and so is a further slash below, since the node
  // becomes a single folder name: "/dev/hidraw3" gives
  // "/sys/class/hidraw/hidraw3/device/report_descriptor".
  if (devicePath.rfind(prefix, 0) != 0 || devicePath.size() == prefix.size()) return {};
  const std::string node = devicePath.substr(5);
  if (node.find('/') != std::string::npos) return {};
  return "/sys/class/hidraw/" + node + "/device/report_descriptor";
}

std::vector<std::string> listGenerators(
    HidBus& bus, bool verbose,
    const std::function<std::string(const std::string&)>& descriptorPathOf) {
  std::vector<std::string> lines;
  for (const HidInterfaceInfo& info : bus.enumerate()) {
    if (!isGeneratorInterface(info)) continue;
    const Result<void> access = canOpen(bus, info.path);
    lines.push_back(
        info.path + "  " +
        (info.serialNumber.empty() ? "no serial number" : "serial " + info.serialNumber) + "  " +
        (access ? "can be opened"
                : "cannot be opened (" + access.reason() + "). " + kUdevAccessAdvice));
    if (verbose) {
      // Added even when the opens failed, because the descriptor is read from its own path and not
      // through the bus.
      lines.push_back("  report descriptor: " + descriptorVerdict(descriptorPathOf(info.path)));
    }
  }
  return lines;
}

}  // namespace fgx01
