#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fgx01 {

// A TCP connection made on this machine, named as its client's end sees it: the client's
// address and port, then the server's. Addresses are in network order; an IPv4 connection
// (also one a dual-stack server accepted as ::ffff:a.b.c.d) has ipv6 false and its address in
// the first four bytes.
struct TcpConnection {
  bool ipv6 = false;
  std::array<std::uint8_t, 16> clientAddress{};
  std::uint16_t clientPort = 0;
  std::array<std::uint8_t, 16> serverAddress{};
  std::uint16_t serverPort = 0;
};

// The connection an accepted socket belongs to; nullopt when it is not a connected IP socket.
std::optional<TcpConnection> tcpConnectionOf(int acceptedDescriptor);

// The user who owns the client's end of `connection`, found in a table in the kernel's text
// form (/proc/net/tcp or /proc/net/tcp6): the line whose local address and port are the
// client's and whose remote address and port are the server's. nullopt when no line matches,
// and when the end is a closed one that no process holds any more (a time-wait entry names
// user 0 whoever owned the socket).
std::optional<unsigned> tcpClientOwner(std::string_view table, const TcpConnection& connection);

// The same, asked of the kernel: by a socket-diagnostics lookup of the exact connection, which
// takes microseconds however many sockets there are, else from the text tables.
std::optional<unsigned> tcpClientOwner(const TcpConnection& connection);

}  // namespace fgx01
