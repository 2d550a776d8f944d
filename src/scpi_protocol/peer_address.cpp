/*
 * Asks the system for the far end of a socket and turns it into a port, a loopback flag and
 * printable text, by address family.
 */
#include "scpi_protocol/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>

namespace fgx01 {

std::optional<PeerAddress> peerAddressOf(int descriptor) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return std::nullopt;
  }
  std::array<char, INET6_ADDRSTRLEN> text{};
  PeerAddress address;
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    address.port = ntohs(v4.sin_port);
    address.loopback = (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
    address.text = std::string(text.data()) + ":" + std::to_string(address.port);
    return address;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    address.port = ntohs(v6.sin6_port);
    // In a mapped address the IPv4 part fills bytes 12 to 15, so byte 12 is its first octet.
    address.loopback = IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr) ||
                       (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
    // Brackets keep the address's own colons apart from the one before the port.
    address.text = "[" + std::string(text.data()) + "]:" + std::to_string(address.port);
    return address;
  }
  return std::nullopt;
}

}  // namespace fgx01
