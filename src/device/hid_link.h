#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/hid_bus.h"
#include "device/hid_report.h"

namespace fgx01 {

// The text a HID interface is matched on: its path followed by "vid_xxxx&pid_xxxx" in lower case.
std::string hidIdentityText(const HidInterfaceInfo& info);

inline constexpr const char* kGeneratorMatchText = "vid_fedc&pid_0e01";

// Whether an interface is the generator's: the one place the match is made.
bool isGeneratorInterface(const HidInterfaceInfo& info);

// Where the link stands with the generator.
enum class LinkState {
  NotSearched,   // before the start-up probe
  Connected,     // a generator is open and takes reports
  NoGenerator,   // none was found yet: demonstration
  NoAccess,      // one is there, but its device node cannot be opened
  Disconnected,  // the one that was open is gone
};

// Outcome of a search for the generator.
struct UsbOpenResult {
  bool matched = false;      // a matching interface was seen (the search's answer)
  bool unavailable = false;  // the last match was seen but neither of its handles opened
  std::string path;          // path of the last match
  std::string error;         // why its opens failed, when unavailable
};

// The process-wide link to the generator: finds it on the bus, keeps the write and read handles
// of the last matching interface and carries packets to it as 65-byte reports. It follows the
// generator being plugged in and pulled out (told so by a watcher of the bus) and looks at the bus
// again when a write fails. A failed open or write is reported through reportFailure() (area
// Hid); nothing is retried or queued.
class HidLink {
 public:
  explicit HidLink(HidBus& bus);
  ~HidLink();
  HidLink(const HidLink&) = delete;
  HidLink& operator=(const HidLink&) = delete;

  // Searches the bus and opens both handles of every matching interface in turn; the pair of the
  // last match is kept. With a chooser, only the last match it lets this program take is opened,
  // and from then on only that generator counts (see setChooser()).
  UsbOpenResult USBOpen();
  // 0 when USBOpen saw a match (and sets the device-open flag), -1 otherwise.
  int OpenDeviceW();
  // Start-up probe: does nothing when the device is open already; otherwise sets the
  // not-connected flag, searches, and clears the flag again when the generator was found.
  void test0();

  void USBWrite(std::span<const std::uint8_t> packet);
  std::size_t USBWriteG(std::span<const std::uint8_t> packet);

  // Something was added to the bus. When no generator is open (and the start-up probe has made
  // the first search), searches again. True when that opened a generator: it has heard nothing
  // yet, so the caller sends it the panel's state.
  bool interfaceAdded();
  // The interface at path is gone. When it is the generator's, its handles are closed and the
  // link is Disconnected; another path changes nothing.
  void interfaceRemoved(const std::string& path);
  // A write on handle failed or came out short, now or later (a bus that writes on a thread of
  // its own tells afterwards). For the current write handle the cause is logged and the bus is
  // looked at again: the generator's path gone, or the handle pulled out (the generator may be
  // back already), means Disconnected and the lost listener is told; otherwise the handles stay
  // and the failure is counted. Failures of handles closed since are old news and ignored.
  void writeFailed(HidBus::Handle handle, const std::string& reason);

  // Runs done once every report given so far has reached the generator (or failed).
  void whenWritten(std::function<void()> done) { bus_.whenWritten(std::move(done)); }

  // Decides which generators this program may take: asked for each matching interface, last
  // listed first, until it says yes. Once it has said yes the link follows that generator only
  // (same serial number, or same path when it has none) and asks no more. Without a chooser every
  // match is taken.
  void setChooser(std::function<bool(const HidInterfaceInfo&)> chooser) {
    chooser_ = std::move(chooser);
  }
  // The generators the bus lists now.
  std::vector<HidInterfaceInfo> presentGenerators();
  // Makes the choice the next search would make, without opening anything, so that start-up can
  // end before a window exists when every generator present is held elsewhere (the chooser knows
  // by whom). With a chooser, the generator taken is followed from then on.
  std::optional<HidInterfaceInfo> chooseNow();

  // Told whenever state() or failedWrites() changes.
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
  // Told the path when a failed write, not a watcher, found the generator gone: a watcher that
  // remembers what is listed has to forget it, or the generator's return would not count as new.
  void setLostListener(std::function<void(const std::string& path)> listener) {
    lostListener_ = std::move(listener);
  }
  LinkState state() const { return state_; }
  // The generator's path while one is open or was seen.
  const std::string& devicePath() const { return devicePath_; }
  // Its USB serial number (UTF-8), empty when it has none or none was seen.
  const std::string& deviceSerial() const { return deviceSerial_; }
  // Whether the link follows one generator only (a chooser took it).
  bool followsOne() const { return followed_.has_value(); }
  // Writes that failed since the generator was opened.
  int failedWrites() const { return failedWrites_; }

  bool deviceOpen() const { return deviceOpen_; }
  bool notConnected() const { return notConnected_; }
  // The result of the last search, so start-up can tell a user why nothing will be sent.
  const UsbOpenResult& lastOpenResult() const { return lastOpenResult_; }

 private:
  void closeHandles();
  // The last of present the chooser takes (any, without a chooser).
  std::optional<HidInterfaceInfo> choose(const std::vector<HidInterfaceInfo>& present);
  // Opens both handles of a matching interface; the result tells how it went.
  void openMatch(const HidInterfaceInfo& info, UsbOpenResult& result);
  void setState(LinkState state);
  void disconnect();
  // Opens the generator if the bus lists one; the state follows what was found.
  bool search();

  HidBus& bus_;
  HidBus::Handle writeHandle_ = HidBus::kInvalidHandle;
  HidBus::Handle readHandle_ = HidBus::kInvalidHandle;
  std::string devicePath_;  // the interface the handles belong to
  std::string deviceSerial_;
  std::function<bool(const HidInterfaceInfo&)> chooser_;
  std::optional<HidInterfaceInfo> followed_;  // the generator the chooser took
  bool deviceOpen_ = false;
  bool notConnected_ = false;
  UsbOpenResult lastOpenResult_;
  LinkState state_ = LinkState::NotSearched;
  int failedWrites_ = 0;
  std::function<void()> listener_;
  std::function<void(const std::string&)> lostListener_;
};

}  // namespace fgx01
