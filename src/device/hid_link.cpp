/*
 * Finds the generator among the bus's HID interfaces, holds a write and a read handle on it and
 * tracks the link state as it comes and goes. test0(), OpenDeviceW() and interfaceAdded() lead to
 * USBOpen(), which opens through openMatch(). Packets leave through USBWriteG(); failures,
 * immediate or told later by a queueing bus, meet in writeFailed(), which either counts them or
 * disconnects. Nothing here locks, so calls and late failure reports must come on one thread.
 */
#include "device/hid_link.h"

#include <algorithm>
#include <cstdio>

#include "core/diagnostics.h"
#include "device/generator_choice.h"

namespace fgx01 {

std::string hidIdentityText(const HidInterfaceInfo& info) {
  // The literal's size includes the terminating null, and a 16-bit id prints as exactly four
  // digits, so the text just fits.
  char ids[sizeof "vid_xxxx&pid_xxxx"];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", static_cast<unsigned>(info.vendorId),
                static_cast<unsigned>(info.productId));
  return info.path + ids;
}

// %04x prints lower case, which the match text must keep to: ids 0xfedc and 0x0e01 give
// "vid_fedc&pid_0e01".
bool isGeneratorInterface(const HidInterfaceInfo& info) {
  return hidIdentityText(info).find(kGeneratorMatchText) != std::string::npos;
}

namespace {

// Reports a failed open and turns it into kInvalidHandle, the one value the other methods test
// for.
HidBus::Handle handleOrNone(const Result<HidBus::Handle>& opened, const char* purpose) {
  if (opened) return *opened;
  reportFailure(DiagnosticArea::Hid, opened.reason() + " (" + purpose + ")");
  return HidBus::kInvalidHandle;
}

}  // namespace

HidLink::HidLink(HidBus& bus) : bus_(bus) {}

HidLink::~HidLink() {
  closeHandles();
}

UsbOpenResult HidLink::USBOpen() {
  UsbOpenResult result;
  const std::vector<HidInterfaceInfo> present = presentGenerators();
  if (!chooser_) {
    // Each openMatch() closes the pair opened before it, so the last match's handles and result
    // remain.
    for (const HidInterfaceInfo& info : present) openMatch(info, result);
  } else {
    // Nothing in this class clears followed_, so when that generator is absent the search finds no
    // match, even with others present.
    if (!followed_) followed_ = choose(present);
    if (followed_) {
      const auto it = std::find_if(present.rbegin(), present.rend(), [this](const auto& info) {
        return sameGenerator(*followed_, info);
      });
      // Opens the entry listed now, not the remembered one, whose path may be out of date after
      // replugging.
      if (it != present.rend()) openMatch(*it, result);
    }
  }
  lastOpenResult_ = result;
  return result;
}

std::optional<HidInterfaceInfo> HidLink::choose(const std::vector<HidInterfaceInfo>& present) {
  for (auto it = present.rbegin(); it != present.rend(); ++it) {
    if (!chooser_ || chooser_(*it)) return *it;
  }
  return std::nullopt;
}

std::optional<HidInterfaceInfo> HidLink::chooseNow() {
  // Answers without listing the bus, so a followed generator is returned even while it is
  // unplugged.
  if (followed_) return followed_;
  std::optional<HidInterfaceInfo> chosen = choose(presentGenerators());
  // Remembering a pick made without a chooser would make followsOne() true while USBOpen() still
  // opens every match.
  if (chooser_) followed_ = chosen;
  return chosen;
}

std::vector<HidInterfaceInfo> HidLink::presentGenerators() {
  std::vector<HidInterfaceInfo> matches;
  for (HidInterfaceInfo& info : bus_.enumerate()) {
    if (isGeneratorInterface(info)) matches.push_back(std::move(info));
  }
  return matches;
}

void HidLink::openMatch(const HidInterfaceInfo& info, UsbOpenResult& result) {
  result.matched = true;
  result.path = info.path;
  const Result<HidBus::Handle> writeOpen = bus_.open(info.path, HidAccess::Write);
  const Result<HidBus::Handle> readOpen = bus_.open(info.path, HidAccess::Read);
  // The old pair goes even when the new opens failed, so no handle outlives the change of
  // devicePath_ below.
  closeHandles();
  writeHandle_ = handleOrNone(writeOpen, "for writing");
  readHandle_ = handleOrNone(readOpen, "for reading");
  devicePath_ = info.path;
  deviceSerial_ = info.serialNumber;
  // Neither handle opening is what a device node without access rights looks like, the case
  // start-up explains to the user.
  result.unavailable = !writeOpen && !readOpen;
  result.error = !result.unavailable          ? std::string()
                 : writeOpen.reason().empty() ? readOpen.reason()
                                              : writeOpen.reason();
}

int HidLink::OpenDeviceW() {
  // A match counts even when neither handle opened; test0() tells that case apart through
  // lastOpenResult_.
  if (!USBOpen().matched) return -1;
  deviceOpen_ = true;
  return 0;
}

void HidLink::test0() {
  if (deviceOpen_) return;
  notConnected_ = true;
  if (OpenDeviceW() != -1) notConnected_ = false;
  failedWrites_ = 0;
  setState(notConnected_                 ? LinkState::NoGenerator
           : lastOpenResult_.unavailable ? LinkState::NoAccess
                                         : LinkState::Connected);
}

void HidLink::USBWrite(std::span<const std::uint8_t> packet) {
  USBWriteG(packet);
}

std::size_t HidLink::USBWriteG(std::span<const std::uint8_t> packet) {
  // Neither case is a failure: nothing is reported or counted.
  if (packet.empty() || writeHandle_ == HidBus::kInvalidHandle) return 0;
  const HidReport report = frameHidReport(packet);
  const HidBus::Handle handle = writeHandle_;
  const Result<std::size_t> written = bus_.write(handle, report.data(), report.size());
  if (!written) {
    writeFailed(handle, written.reason());
    return 0;
  }
  if (*written != report.size()) {
    writeFailed(handle, "only " + std::to_string(*written) + " of " +
                            std::to_string(report.size()) + " bytes written");
  }
  // Counts the whole report, so a 3-byte packet written in full returns 65.
  return *written;
}

bool HidLink::interfaceAdded() {
  if (state_ == LinkState::NotSearched || state_ == LinkState::Connected) return false;
  return search();
}

void HidLink::interfaceRemoved(const std::string& path) {
  // NoAccess counts too, because openMatch() records the path even when both opens fail.
  if ((state_ == LinkState::Connected || state_ == LinkState::NoAccess) && path == devicePath_) {
    disconnect();
  }
}

void HidLink::writeFailed(HidBus::Handle handle, const std::string& reason) {
  // After a close writeHandle_ is itself kInvalidHandle, so without the first test an invalid
  // handle would pass as the current one.
  if (handle == HidBus::kInvalidHandle || handle != writeHandle_) return;
  reportFailure(DiagnosticArea::Hid, "cannot write a report to " + devicePath_ + ": " + reason);
  const std::vector<HidInterfaceInfo> listed = bus_.enumerate();
  const bool stillListed = std::any_of(listed.begin(), listed.end(), [this](const auto& info) {
    return info.path == devicePath_ && isGeneratorInterface(info);
  });
  if (!stillListed || bus_.pulledOut(handle)) {
    reportFailure(DiagnosticArea::Hid,
                  "the generator at " + devicePath_ +
                      (stillListed ? " was pulled out and is back" : " is gone"));
    disconnect();
    // disconnect() leaves devicePath_ alone, so the path can still be told; the state is already
    // Disconnected by now.
    if (lostListener_) lostListener_(devicePath_);
    return;
  }
  ++failedWrites_;
  // Called directly, since the state has not changed and setState() would stay silent.
  if (listener_) listener_();
}

bool HidLink::search() {
  const UsbOpenResult found = USBOpen();
  if (!found.matched) return false;
  // The flag and the count are set before setState(), whose listener may read them.
  deviceOpen_ = !found.unavailable;
  failedWrites_ = 0;
  setState(found.unavailable ? LinkState::NoAccess : LinkState::Connected);
  return deviceOpen_;
}

void HidLink::disconnect() {
  closeHandles();
  deviceOpen_ = false;
  setState(LinkState::Disconnected);
}

void HidLink::setState(LinkState state) {
  if (state_ == state) return;
  state_ = state;
  if (listener_) listener_();
}

// Resetting each handle makes a second call harmless, as when the destructor follows disconnect().
void HidLink::closeHandles() {
  if (writeHandle_ != HidBus::kInvalidHandle) bus_.close(writeHandle_);
  writeHandle_ = HidBus::kInvalidHandle;
  if (readHandle_ != HidBus::kInvalidHandle) bus_.close(readHandle_);
  readHandle_ = HidBus::kInvalidHandle;
}

}  // namespace fgx01
