#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fgx01 {

// The error codes the VXI-11 core channel answers with (those this server uses).
enum class Vxi11Error : std::int32_t {
  none = 0,
  deviceNotAccessible = 3,
  invalidLink = 4,
  parameterError = 5,
  operationNotSupported = 8,
  outOfResources = 9,
  ioTimeout = 15,
  ioError = 17,
};

// Why a read ended: bits of its reason.
inline constexpr std::uint32_t kVxi11ReasonRequestCount = 1;  // the client's request size was met
inline constexpr std::uint32_t kVxi11ReasonEnd = 4;           // the response message ends here

// What a read gives: data and its reason, or an error and nothing.
struct Vxi11Read {
  Vxi11Error error = Vxi11Error::none;
  std::string data;
  std::uint32_t reason = 0;
};

// The instrument behind the core channel. The server numbers the links its clients open; the
// device keeps each link's state (its unfinished input, its output buffer, its error queue) under
// that number from openLink to closeLink, so that clients never see each other's answers. Every
// call comes on the server's thread.
class Vxi11Device {
 public:
  using Link = std::int32_t;

  virtual ~Vxi11Device() = default;

  // A client opened a link to the device; any error refuses it (outOfResources, say).
  virtual Vxi11Error openLink(Link link) = 0;
  // Bytes of a program message; end is set with the bytes that finish it.
  virtual Vxi11Error write(Link link, std::string_view bytes, bool end) = 0;
  // Up to maxSize bytes of the link's response (see Vxi11OutputBuffer).
  virtual Vxi11Read read(Link link, std::size_t maxSize) = 0;
  virtual std::uint8_t statusByte(Link link) = 0;
  // A device clear of the link: its unfinished input and unread output go.
  virtual void clear(Link link) = 0;
  // The link is gone: destroyed by its client, its client's connection closed, or the server
  // stopped.
  virtual void closeLink(Link link) = 0;
};

}  // namespace fgx01
