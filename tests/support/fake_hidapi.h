#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Control of the stand-in for hidapi that fake_hidapi.cpp links in place of the library: a test
// plugs and unplugs interfaces, bends the next writes or enumerations, hands over reports to read,
// and looks at what the code under test passed to hidapi. Every function may be called from any
// thread, also while another thread is inside a hidapi call.
namespace fgx01::fake_hidapi {

// One hid_write call, failed ones included.
struct WriteCall {
  std::string path;                 // of the handle written to
  std::vector<std::uint8_t> bytes;  // exactly as passed
  int result = 0;                   // what hid_write returned
};

// One hid_read_timeout call.
struct ReadCall {
  std::string path;
  std::size_t length = 0;  // the room offered
  int milliseconds = 0;
  int result = 0;
};

// Forgets every interface, handle, record and planned failure; hid_init succeeds again.
void reset();

// Lists an interface at path (replacing one there). Handles opened on an earlier interface at the
// same path stay dead, as after a real unplug and replug.
void plug(const std::string& path, std::uint16_t vendorId, std::uint16_t productId,
          const std::wstring& serialNumber = {});
// Opening the interface at path fails with EACCES from now on, as for a node without access
// rights for this user; it stays listed.
void denyAccess(const std::string& path);
// Removes it, as hidapi on hidraw sees a removal: it is no longer listed, opening it fails with
// ENOENT, a write on a handle already open fails with ENODEV and "No such device", and a read
// with "hid_read_timeout: unexpected poll error (device disconnected)".
void unplug(const std::string& path);

// Every later hid_init fails with reason as hidapi's text (empty: hidapi's "Success") and errno
// set to error.
void failInit(const std::string& reason, int error);
// Every hid_enumerate returns no list and reason as hidapi's text, whatever is plugged;
// std::nullopt lists the interfaces again.
void failEnumerate(std::optional<std::string> reason);
// The next `count` writes to a live handle return `written` instead of their length.
void shortenWrites(int count, int written);
// A report the interface at path hands to the next read, without the report identifier, as
// hidraw gives unnumbered reports. A read with nothing queued times out at once (returns 0).
void queueReport(const std::string& path, std::vector<std::uint8_t> report);

std::vector<WriteCall> writes();
std::vector<ReadCall> reads();
// Handles opened and not closed yet.
std::size_t openHandles();
// Calls on a handle hidapi never gave out or that was closed already (a double close, a write
// after close), each described; empty when the code under test behaved.
std::vector<std::string> misuses();

}  // namespace fgx01::fake_hidapi
