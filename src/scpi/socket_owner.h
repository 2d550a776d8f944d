#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fgx01 {

// The user who owns the client end of a TCP connection made on this machine, found in a table
// in the kernel's text form (/proc/net/tcp or /proc/net/tcp6): the socket whose local port is
// clientPort and whose remote port is serverPort. nullopt when no line matches.
std::optional<unsigned> tcpClientOwner(std::string_view table, std::uint16_t clientPort,
                                       std::uint16_t serverPort);

// The same, read from the kernel's tables of this network namespace (IPv4, then IPv6).
std::optional<unsigned> tcpClientOwner(std::uint16_t clientPort, std::uint16_t serverPort);

}  // namespace fgx01
