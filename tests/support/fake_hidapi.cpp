/*
 * Implements the hidapi functions over devices that exist only in memory. A test sets the scene
 * with plug(), queueReport() and the failure switches; the code under test then calls the hid_
 * functions, which consult that scene and log what they were asked; the test finally reads the
 * logs, the misuses and the count of open handles. Both sides share one State, and the public
 * functions lock its mutex, so they may run on different threads. Call reset() between tests, once
 * no handle or error text from before is still in use.
 */
#include "support/fake_hidapi.h"

// The real declarations, so that a definition below that strays from hidapi's signature does not
// compile.
#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// A handle as hidapi gives it out. Handles live until reset(), so that a call on a closed one is
// caught instead of touching freed memory.
struct hid_device_ {
  std::string path;
  unsigned plugNumber = 0;         // which plug-in of path it was opened on
  bool open = true;                // false once hid_close has run
  const wchar_t* error = nullptr;  // the last failure on it; none reads as "Success"
};

namespace fgx01::fake_hidapi {

namespace {

constexpr const wchar_t* kNoError = L"Success";

struct Interface {
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // Taken from State::plugCount at each plug(), so two plug-ins of the same path can be told
  // apart.
  unsigned plugNumber = 0;
  std::wstring serialNumber;
  bool denied = false;  // its node cannot be opened by this user
};

struct State {
  std::mutex mutex;
  std::vector<Interface> plugged;  // in the order they were plugged in
  unsigned plugCount = 0;
  // A list, because hid_open_path() gives out the addresses of its elements and later additions
  // must not move them.
  std::list<hid_device_> handles;
  // Keyed by path, not by handle: reports can be queued before the device is opened, and handles
  // on the same path draw from one queue.
  std::map<std::string, std::deque<std::vector<std::uint8_t>>> reports;
  std::optional<std::pair<std::string, int>> initFailure;  // reason, errno
  std::optional<std::string> enumerateFailure;
  int shortWritesLeft = 0;
  int shortWriteLength = 0;
  const wchar_t* globalError = nullptr;  // hid_error(nullptr); none reads as "Success"
  std::set<std::wstring> texts;          // every error text handed out, so its pointer stays valid
  std::vector<WriteCall> writes;
  std::vector<ReadCall> reads;
  std::vector<std::string> misuses;
};

// Constructed on first use, so it does not depend on the order in which static objects are
// initialised. The helpers below expect the caller to hold the mutex.
State& state() {
  static State s;
  return s;
}

// Widens char by char, which suits ASCII texts. Set elements do not move, so the pointer stays
// valid until reset(), and a repeated text yields the same pointer again.
const wchar_t* intern(State& s, const std::string& text) {
  return s.texts.insert(std::wstring(text.begin(), text.end())).first->c_str();
}

// The result points into the vector, so it may be used only while the lock is held: a later plug()
// or unplug() can move the elements.
const Interface* pluggedAt(const State& s, const std::string& path) {
  const auto it = std::find_if(s.plugged.begin(), s.plugged.end(),
                               [&path](const Interface& i) { return i.path == path; });
  return it == s.plugged.end() ? nullptr : &*it;
}

// Whether the interface the handle was opened on is still there.
bool live(const State& s, const hid_device_& dev) {
  // Comparing the path alone would revive old handles. Opened on plug-in 1, then unplugged and
  // plugged in again as number 2, a handle stays dead because 1 and 2 differ.
  const Interface* present = pluggedAt(s, dev.path);
  return present != nullptr && present->plugNumber == dev.plugNumber;
}

// Whether dev is a handle hidapi gave out and did not close; records the misuse otherwise.
bool usable(State& s, const hid_device_* dev, const char* call) {
  // Compares addresses only, so dev is not dereferenced until it is known to be in the list. A
  // null or foreign pointer is recorded as never opened.
  const bool known = std::any_of(s.handles.begin(), s.handles.end(),
                                 [dev](const hid_device_& h) { return &h == dev; });
  if (!known) {
    s.misuses.push_back(std::string(call) + " on a handle never opened");
    return false;
  }
  if (!dev->open) {
    s.misuses.push_back(std::string(call) + " on a closed handle of " + dev->path);
    return false;
  }
  return true;
}

// The result of a failed call, errno set last so that nothing in between changes it.
int failWith(int error) {
  errno = error;
  return -1;
}

}  // namespace

// Ends the life of the handles and of the texts hid_error() gave out. Numbering can restart
// because no handle with an old number is left.
void reset() {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  s.plugged.clear();
  s.plugCount = 0;
  s.handles.clear();
  s.reports.clear();
  s.initFailure.reset();
  s.enumerateFailure.reset();
  s.shortWritesLeft = 0;
  s.shortWriteLength = 0;
  s.globalError = nullptr;
  s.texts.clear();
  s.writes.clear();
  s.reads.clear();
  s.misuses.clear();
}

void plug(const std::string& path, std::uint16_t vendorId, std::uint16_t productId,
          const std::wstring& serialNumber) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  // denied is not listed and so starts as false: plugging in again lifts an earlier denyAccess().
  const Interface added{path, vendorId, productId, ++s.plugCount, serialNumber};
  const auto it = std::find_if(s.plugged.begin(), s.plugged.end(),
                               [&path](const Interface& i) { return i.path == path; });
  // A path is held once. Replacing the entry keeps its place in the enumeration, but the new
  // number cuts off handles opened on the previous plug-in.
  if (it != s.plugged.end()) {
    *it = added;
  } else {
    s.plugged.push_back(added);
  }
}

// Works on what is plugged in now, so it has to follow plug(); for an unknown path it does
// nothing. The interface is still enumerated, only opening it fails.
void denyAccess(const std::string& path) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  for (Interface& i : s.plugged) {
    if (i.path == path) i.denied = true;
  }
}

// Handles on the path remain open and counted until hid_close(), but reads and writes on them fail
// from now on. Queued reports go too, so a later plug-in does not deliver them.
void unplug(const std::string& path) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  std::erase_if(s.plugged, [&path](const Interface& i) { return i.path == path; });
  s.reports.erase(path);
}

// Stays in force for every hid_init() until reset().
void failInit(const std::string& reason, int error) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  s.initFailure.emplace(reason, error);
}

// Stays in force until it is called with std::nullopt or reset() runs.
void failEnumerate(std::optional<std::string> reason) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  s.enumerateFailure = std::move(reason);
}

// After shortenWrites(2, 10) the next two writes of 65 bytes return 10 and the third returns 65.
// Writes on an unplugged device do not use up the count.
void shortenWrites(int count, int written) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  s.shortWritesLeft = count;
  s.shortWriteLength = written;
}

void queueReport(const std::string& path, std::vector<std::uint8_t> report) {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  s.reports[path].push_back(std::move(report));
}

std::vector<WriteCall> writes() {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  return s.writes;
}

std::vector<ReadCall> reads() {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  return s.reads;
}

std::size_t openHandles() {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  return static_cast<std::size_t>(std::count_if(s.handles.begin(), s.handles.end(),
                                                [](const hid_device_& h) { return h.open; }));
}

std::vector<std::string> misuses() {
  State& s = state();
  const std::lock_guard lock(s.mutex);
  return s.misuses;
}

}  // namespace fgx01::fake_hidapi

namespace fake = fgx01::fake_hidapi;

int hid_init() {
  fake::State& s = fake::state();
  int error = 0;
  {
    const std::lock_guard lock(s.mutex);
    s.globalError = nullptr;
    if (!s.initFailure) return 0;
    if (!s.initFailure->first.empty()) s.globalError = fake::intern(s, s.initFailure->first);
    // Copied out so that errno can be set after the mutex is released, where unlocking can no
    // longer change it.
    error = s.initFailure->second;
  }
  return fake::failWith(error);
}

// Closes no handles, so one that was forgotten still shows in openHandles().
int hid_exit() {
  fake::State& s = fake::state();
  const std::lock_guard lock(s.mutex);
  s.globalError = nullptr;
  return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  fake::State& s = fake::state();
  const std::lock_guard lock(s.mutex);
  if (s.enumerateFailure) {
    s.globalError = fake::intern(s, *s.enumerateFailure);
    return nullptr;
  }
  hid_device_info* first = nullptr;
  // Points at the link to fill next: first itself, then the next member of the last entry. The
  // list thus keeps the plug-in order without a special case for its head.
  hid_device_info** next = &first;
  for (const auto& i : s.plugged) {
    // Zero in either argument matches any value, as in hidapi.
    if ((vendor_id != 0 && vendor_id != i.vendorId) ||
        (product_id != 0 && product_id != i.productId))
      continue;
    // The braces zero the struct, so the strings that are not set and the last next are null. The
    // list belongs to the caller until hid_free_enumeration(), whose delete and delete[] match the
    // allocations here.
    auto* info = new hid_device_info{};
    info->path = new char[i.path.size() + 1];
    std::memcpy(info->path, i.path.c_str(), i.path.size() + 1);
    info->vendor_id = i.vendorId;
    info->product_id = i.productId;
    // hidapi leaves the serial number null when the device gives none.
    if (!i.serialNumber.empty()) {
      info->serial_number = new wchar_t[i.serialNumber.size() + 1];
      std::wmemcpy(info->serial_number, i.serialNumber.c_str(), i.serialNumber.size() + 1);
    }
    *next = info;
    next = &info->next;
  }
  // hidapi's own words for an empty list.
  const char* none = vendor_id == 0 && product_id == 0
                         ? "No HID devices found in the system."
                         : "No HID devices with requested VID/PID found in the system.";
  // A null result has two causes, nothing found or failEnumerate(); only the text from
  // hid_error(nullptr) tells them apart.
  s.globalError = first == nullptr ? fake::intern(s, none) : nullptr;
  return first;
}

void hid_free_enumeration(struct hid_device_info* devs) {
  while (devs != nullptr) {
    // Read before the entry is deleted.
    hid_device_info* next = devs->next;
    delete[] devs->path;
    delete[] devs->serial_number;
    delete devs;
    devs = next;
  }
}

hid_device* hid_open_path(const char* path) {
  fake::State& s = fake::state();
  int error = 0;
  {
    const std::lock_guard lock(s.mutex);
    const fake::Interface* present = fake::pluggedAt(s, path);
    if (present != nullptr && !present->denied) {
      s.globalError = nullptr;
      // Each open adds a handle of its own, even on a path that is already open, and ties it to
      // the present plug-in.
      return &s.handles.emplace_back(hid_device_{path, present->plugNumber});
    }
    error = present != nullptr ? EACCES : ENOENT;
    // hidapi's hidraw backend words a failed open like this.
    s.globalError = fake::intern(s, std::string("Failed to open a device with path '") + path +
                                        "': " + std::strerror(error));
  }
  errno = error;
  return nullptr;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  fake::State& s = fake::state();
  int result = 0;
  {
    const std::lock_guard lock(s.mutex);
    // Misuse goes to misuses() alone; the call does not appear among the writes.
    if (!fake::usable(s, dev, "hid_write")) return fake::failWith(EBADF);
    if (!fake::live(s, *dev)) {
      dev->error = fake::intern(s, std::strerror(ENODEV));
      result = -1;
    } else if (s.shortWritesLeft > 0) {
      --s.shortWritesLeft;
      dev->error = nullptr;
      result = s.shortWriteLength;
    } else {
      dev->error = nullptr;
      result = static_cast<int>(length);
    }
    // Logged with all the bytes offered and the result given, also when the write was short or
    // failed.
    s.writes.push_back({dev->path, std::vector<std::uint8_t>(data, data + length), result});
  }
  return result < 0 ? fake::failWith(ENODEV) : result;
}

// Never waits: with nothing queued it returns 0 at once, and the timeout is only logged.
int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
  fake::State& s = fake::state();
  int result = 0;
  {
    const std::lock_guard lock(s.mutex);
    if (!fake::usable(s, dev, "hid_read_timeout")) return fake::failWith(EBADF);
    auto& queued = s.reports[dev->path];
    if (!fake::live(s, *dev)) {
      // hidraw's poll sees the hang-up; hidapi leaves errno alone then.
      dev->error = fake::intern(s, "hid_read_timeout: unexpected poll error (device disconnected)");
      result = -1;
    } else if (!queued.empty()) {
      // One report per call. If it is longer than the buffer, the rest is lost with the pop: 65
      // bytes read into 64 drop the last one.
      const std::size_t n = std::min(length, queued.front().size());
      std::copy_n(queued.front().begin(), n, data);
      queued.pop_front();
      dev->error = nullptr;
      result = static_cast<int>(n);
    }
    s.reads.push_back({dev->path, length, milliseconds, result});
  }
  return result;
}

void hid_close(hid_device* dev) {
  fake::State& s = fake::state();
  const std::lock_guard lock(s.mutex);
  // The handle is only marked closed and stays in the list, so a second close or a later use is
  // recorded as misuse.
  if (fake::usable(s, dev, "hid_close")) dev->open = false;
}

const wchar_t* hid_error(hid_device* dev) {
  fake::State& s = fake::state();
  const std::lock_guard lock(s.mutex);
  // A null device asks for the error of the calls that have no handle: init, enumerate and open.
  if (dev == nullptr) return s.globalError != nullptr ? s.globalError : fake::kNoError;
  if (!fake::usable(s, dev, "hid_error")) return fake::kNoError;
  return dev->error != nullptr ? dev->error : fake::kNoError;
}
