#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fgx01 {

// The far end of a connected IPv4 or IPv6 socket.
struct PeerAddress {
  std::uint16_t port = 0;
  bool loopback = false;  // 127.0.0.0/8, ::1, or ::ffff:127.x.y.z
  std::string text;       // "127.0.0.1:40000", "[::1]:40000"
};

// nullopt for a socket that is not connected or not IP.
std::optional<PeerAddress> peerAddressOf(int descriptor);

}  // namespace fgx01
