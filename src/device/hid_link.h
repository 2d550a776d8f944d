#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "device/hid_bus.h"
#include "device/hid_report.h"

namespace fgx01 {

// The text a HID interface is matched on: its path followed by "vid_xxxx&pid_xxxx" in lower case.
std::string hidIdentityText(const HidInterfaceInfo& info);

inline constexpr const char* kGeneratorMatchText = "vid_fedc&pid_0e01";

// Outcome of a search for the generator.
struct UsbOpenResult {
  bool matched = false;      // a matching interface was seen (the search's answer)
  bool unavailable = false;  // the last match was seen but neither of its handles opened
  std::string path;          // path of the last match
  std::string error;         // why its opens failed, when unavailable
};

// The process-wide link to the generator: finds it on the bus, keeps the write and read handles
// of the last matching interface and carries packets to it as 65-byte reports. A failed open or
// write is reported through reportFailure() (area Hid) and otherwise goes unnoticed: nothing is
// retried or queued.
class HidLink {
 public:
  explicit HidLink(HidBus& bus);
  ~HidLink();
  HidLink(const HidLink&) = delete;
  HidLink& operator=(const HidLink&) = delete;

  // Searches the bus and opens both handles of every matching interface in turn; the pair of the
  // last match is kept.
  UsbOpenResult USBOpen();
  // 0 when USBOpen saw a match (and sets the device-open flag), -1 otherwise.
  int OpenDeviceW();
  // Start-up probe: does nothing when the device is open already; otherwise sets the
  // not-connected flag, searches, and clears the flag again when the generator was found.
  void test0();

  void USBWrite(std::span<const std::uint8_t> packet);
  std::size_t USBWriteG(std::span<const std::uint8_t> packet);
  // Reads one report and copies its bytes 1..64 to destination; returns the count read.
  std::size_t USBReadG(std::span<std::uint8_t, kHidPayloadMax> destination);
  void USBClose();

  bool deviceOpen() const { return deviceOpen_; }
  bool notConnected() const { return notConnected_; }
  // The result of the last search, so start-up can tell a user why nothing will be sent.
  const UsbOpenResult& lastOpenResult() const { return lastOpenResult_; }

 private:
  void closeHandles();

  HidBus& bus_;
  HidBus::Handle writeHandle_ = HidBus::kInvalidHandle;
  HidBus::Handle readHandle_ = HidBus::kInvalidHandle;
  std::string devicePath_;  // the interface the handles belong to
  bool deviceOpen_ = false;
  bool notConnected_ = false;
  UsbOpenResult lastOpenResult_;
};

}  // namespace fgx01
