#include "hidapi/hidapi_bus.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/diagnostics.h"

namespace fgx01 {

namespace {

constexpr int kReadTimeoutMs = 1000;

// hidapi reports errors as wide text; the messages are plain ASCII.
std::string narrow(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0'; ++text)
    out += (*text >= 0 && *text < 0x80) ? static_cast<char>(*text) : '?';
  return out;
}

// A serial number as UTF-8: wchar_t holds whole code points here. Code points no character can
// have become U+FFFD.
std::string utf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text != L'\0'; ++text) {
    auto point = static_cast<std::uint32_t>(*text);
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) point = 0xFFFD;
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return out;
}

// hidapi's text for the last failure on dev (nullptr: of the library itself), or the system's
// text for errno when hidapi has none.
std::string hidapiReason(hid_device* dev, int error) {
  const wchar_t* reason = hid_error(dev);
  std::string text = reason != nullptr ? narrow(reason) : std::string();
  if (text.empty() || text == "Success") text = std::strerror(error != 0 ? error : EIO);
  return text;
}

}  // namespace

HidapiBus::HidapiBus() {
  errno = 0;
  if (hid_init() != 0) {
    reportFailure(DiagnosticArea::Hid, "hid_init failed: " + hidapiReason(nullptr, errno));
  }
}

HidapiBus::~HidapiBus() {
  for (hid_device* dev : devices_) {
    if (dev != nullptr) hid_close(dev);
  }
  hid_exit();
}

std::vector<HidInterfaceInfo> HidapiBus::enumerate() {
  std::vector<HidInterfaceInfo> found;
  errno = 0;
  hid_device_info* list = hid_enumerate(0, 0);
  // hidapi says why the list is empty, whether nothing is plugged in or udev failed.
  const std::string reason = list == nullptr ? hidapiReason(nullptr, errno) : std::string();
  bool changed = false;
  {
    const std::lock_guard lock(mutex_);
    changed = reason != lastEmptyReason_;
    lastEmptyReason_ = reason;
  }
  if (changed && !reason.empty()) {
    reportFailure(DiagnosticArea::Hid, "no HID interface listed: " + reason);
  }
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    found.push_back({info->path != nullptr ? info->path : "", info->vendor_id, info->product_id,
                     utf8(info->serial_number)});
  }
  hid_free_enumeration(list);
  return found;
}

// Both accesses open the node read-write; hidraw has no write-only or read-only sharing modes.
Result<HidBus::Handle> HidapiBus::open(const std::string& path, HidAccess) {
  errno = 0;
  hid_device* dev = hid_open_path(path.c_str());
  if (dev == nullptr) {
    std::string text = hidapiReason(nullptr, errno);
    if (text.find(path) == std::string::npos) text = "cannot open " + path + ": " + text;
    return Failure{text};
  }
  const std::lock_guard lock(mutex_);
  const auto slot = std::find(devices_.begin(), devices_.end(), nullptr);
  if (slot != devices_.end()) {
    *slot = dev;
    return static_cast<Handle>(slot - devices_.begin());
  }
  devices_.push_back(dev);
  return static_cast<Handle>(devices_.size() - 1);
}

Result<std::size_t> HidapiBus::write(Handle handle, const std::uint8_t* data, std::size_t length) {
  hid_device* dev = lockedDevice(handle);
  if (dev == nullptr) return Failure{"no open handle " + std::to_string(handle)};
  errno = 0;
  const int n = hid_write(dev, data, length);
  if (n < 0) {
    const int error = errno;
    if (error == ENODEV) {
      const std::lock_guard lock(mutex_);
      pulledOut_.insert(handle);
    }
    return Failure{hidapiReason(dev, error)};
  }
  return static_cast<std::size_t>(n);
}

bool HidapiBus::pulledOut(Handle handle) {
  const std::lock_guard lock(mutex_);
  return pulledOut_.count(handle) != 0;
}

// The generator's reports are unnumbered and hidraw hands them over without the identifier, so
// the identifier byte is put back in front to give the caller a whole report.
std::size_t HidapiBus::read(Handle handle, std::uint8_t* data, std::size_t length) {
  hid_device* dev = lockedDevice(handle);
  if (dev == nullptr || length < 2) return 0;
  data[0] = 0;
  const int n = hid_read_timeout(dev, data + 1, length - 1, kReadTimeoutMs);
  return n <= 0 ? 0 : static_cast<std::size_t>(n) + 1;
}

void HidapiBus::close(Handle handle) {
  hid_device* dev = nullptr;
  {
    const std::lock_guard lock(mutex_);
    dev = device(handle);
    if (dev == nullptr) return;
    devices_[static_cast<std::size_t>(handle)] = nullptr;
    pulledOut_.erase(handle);
  }
  hid_close(dev);
}

hid_device* HidapiBus::lockedDevice(Handle handle) const {
  const std::lock_guard lock(mutex_);
  return device(handle);
}

hid_device* HidapiBus::device(Handle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= devices_.size()) return nullptr;
  return devices_[static_cast<std::size_t>(handle)];
}

}  // namespace fgx01
