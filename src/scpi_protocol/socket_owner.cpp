/*
 * Finds which local user holds the client's end of a TCP connection. tcpConnectionOf turns an
 * accepted socket into the pair of endpoints, and tcpClientOwner looks that pair up from the
 * client's side, where the client's address is the local one. It asks the kernel over a netlink
 * socket first and reads the text tables under /proc/net only if that gave no usable answer. Both
 * ways apply ownerKnown, so a closed end without a holder gives no user rather than user 0.
 */
#include "scpi_protocol/socket_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fgx01 {

namespace {

// TCP states as the kernel numbers them in its tables.
constexpr unsigned kFinWait2 = 5;
constexpr unsigned kTimeWait = 6;

// A closed end that no process holds (inode 0) and that may be a time-wait entry, whose user
// column is always 0: its owner is not known. A closing end a process still holds, or an
// orphan still sending its FIN, keeps its owner.
bool ownerKnown(unsigned state, unsigned long inode) {
  // With inode 0, state 6 gives false, while state 4 (FIN-WAIT-1) gives true. With any other inode
  // the state does not matter.
  return inode != 0 || (state != kFinWait2 && state != kTimeWait);
}

// Splits at runs of blanks, so the padding the tables use to align columns makes no empty fields.
// The results are views into line.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) out.push_back(line.substr(start, at - start));
  }
  return out;
}

// Accepts text only if all of it is a number in the given base: "0A" in base 16 is 10, but "10x"
// and empty text give nullopt.
template <typename Number>
std::optional<Number> numberOf(std::string_view text, int base) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || next != end || text.empty()) return std::nullopt;
  return value;
}

// "ADDRESS:PORT" as the tables write it: the address as 32-bit words in the machine's byte
// order, each in 8 upper-case hexadecimal digits, then the port in 4.
std::string endpointText(const std::array<std::uint8_t, 16>& address, std::size_t words,
                         std::uint16_t port) {
  std::string text;
  char digits[9];
  for (std::size_t word = 0; word < words; ++word) {
    std::uint32_t value = 0;
    std::memcpy(&value, address.data() + 4 * word, sizeof value);
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(value));
    text += digits;
  }
  std::snprintf(digits, sizeof digits, ":%04X", static_cast<unsigned>(port));
  return text + digits;
}

// A table that cannot be opened reads as empty text, in which no line matches, so the result is
// nullopt.
std::optional<unsigned> ownerFromTables(const TcpConnection& connection) {
  std::ifstream file(connection.ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
  const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return tcpClientOwner(table, connection);
}

// Keeps "no owner found" apart from "could not ask": only the second lets the caller turn to the
// text tables.
struct DiagnosticsReply {
  bool answered = false;  // the kernel answered, whether or not it found the socket
  std::optional<unsigned> owner;
};

// Sends one request and reads one reply. Any failure on the way leaves answered false, and once
// the socket is open every path runs on to the close at the end.
DiagnosticsReply ownerFromSocketDiagnostics(const TcpConnection& connection) {
  const int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (netlink < 0) return {};
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag this asks for the one socket that matches the id, not for a list.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = connection.ipv6 ? AF_INET6 : AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0U;
  inet_diag_sockid& id = message.request.id;
  // The client is the source because the socket looked for is the client's own. Ports go back to
  // network order here; the addresses are already in it.
  id.idiag_sport = htons(connection.clientPort);
  id.idiag_dport = htons(connection.serverPort);
  // Copies all 16 bytes for both families. For IPv4 the last 12 are the zeros that TcpConnection
  // starts with.
  std::memcpy(id.idiag_src, connection.clientAddress.data(), sizeof id.idiag_src);
  std::memcpy(id.idiag_dst, connection.serverAddress.data(), sizeof id.idiag_dst);
  // This value in both cookie fields tells the kernel not to compare the socket's cookie, which is
  // not known here.
  id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  DiagnosticsReply reply;
  if (::sendto(netlink, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
    // Aligned for nlmsghdr because the headers are read in place through a cast pointer.
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t length = ::recv(netlink, buffer, sizeof buffer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
    if (length > 0 && NLMSG_OK(header, static_cast<unsigned>(length))) {
      // The length is checked before the payload is read, so a short message is not taken for a
      // full inet_diag_msg.
      if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
          header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        reply.answered = true;
        // An end with an unknown owner still counts as answered, with owner left empty.
        if (ownerKnown(found->idiag_state, found->idiag_inode)) reply.owner = found->idiag_uid;
      } else if (header->nlmsg_type == NLMSG_ERROR &&
                 header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
        // ENOENT: there is no such socket. Other errors: the lookup is not available here.
        reply.answered = static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == -ENOENT;
      }
    }
  }
  ::close(netlink);
  return reply;
}

}  // namespace

// Expects a descriptor that came from accept: the peer is then the client and the local name the
// server. On a socket that made the connection itself the two would be swapped.
std::optional<TcpConnection> tcpConnectionOf(int acceptedDescriptor) {
  sockaddr_storage peer{}, local{};
  socklen_t peerLength = sizeof peer, localLength = sizeof local;
  if (::getpeername(acceptedDescriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      ::getsockname(acceptedDescriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
      peer.ss_family != local.ss_family) {
    return std::nullopt;
  }
  TcpConnection connection;
  if (peer.ss_family == AF_INET) {
    const auto& client = reinterpret_cast<const sockaddr_in&>(peer);
    const auto& server = reinterpret_cast<const sockaddr_in&>(local);
    std::memcpy(connection.clientAddress.data(), &client.sin_addr, 4);
    std::memcpy(connection.serverAddress.data(), &server.sin_addr, 4);
    connection.clientPort = ntohs(client.sin_port);
    connection.serverPort = ntohs(server.sin_port);
    return connection;
  }
  if (peer.ss_family != AF_INET6) return std::nullopt;
  const auto& client = reinterpret_cast<const sockaddr_in6&>(peer);
  const auto& server = reinterpret_cast<const sockaddr_in6&>(local);
  connection.clientPort = ntohs(client.sin6_port);
  connection.serverPort = ntohs(server.sin6_port);
  // The client of a dual-stack server that came over IPv4 holds an IPv4 socket.
  if (IN6_IS_ADDR_V4MAPPED(&client.sin6_addr) && IN6_IS_ADDR_V4MAPPED(&server.sin6_addr)) {
    // The IPv4 address is the last four of the 16 bytes. As ipv6 stays false, the later lookup
    // uses the IPv4 family and table.
    std::memcpy(connection.clientAddress.data(), client.sin6_addr.s6_addr + 12, 4);
    std::memcpy(connection.serverAddress.data(), server.sin6_addr.s6_addr + 12, 4);
    return connection;
  }
  connection.ipv6 = true;
  std::memcpy(connection.clientAddress.data(), client.sin6_addr.s6_addr, 16);
  std::memcpy(connection.serverAddress.data(), server.sin6_addr.s6_addr, 16);
  return connection;
}

std::optional<unsigned> tcpClientOwner(std::string_view table, const TcpConnection& connection) {
  // Columns: sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
  constexpr std::size_t kLocal = 1, kRemote = 2, kState = 3, kUid = 7, kInode = 9;
  // An address is four 32-bit words for IPv6 and one for IPv4. The table passed in must be of the
  // same family, or no text can match.
  const std::size_t words = connection.ipv6 ? 4 : 1;
  const std::string client = endpointText(connection.clientAddress, words, connection.clientPort);
  const std::string server = endpointText(connection.serverAddress, words, connection.serverPort);
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    // The last line may lack a line feed; the rest of the table is then dropped, which ends the
    // loop.
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    const std::vector<std::string_view> columns = fields(line);
    if (columns.size() <= kInode) continue;
    // The heading row is passed over here too, since its words equal no endpoint.
    if (columns[kLocal] != client || columns[kRemote] != server) continue;
    // The state is written in hexadecimal, the user and inode in decimal.
    const auto state = numberOf<unsigned>(columns[kState], 16);
    const auto uid = numberOf<unsigned>(columns[kUid], 10);
    const auto inode = numberOf<unsigned long>(columns[kInode], 10);
    if (!state || !uid || !inode) continue;
    // The matching line settles the search, so an unknown owner ends it instead of trying later
    // lines.
    if (!ownerKnown(*state, *inode)) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

std::optional<unsigned> tcpClientOwner(const TcpConnection& connection) {
  const DiagnosticsReply reply = ownerFromSocketDiagnostics(connection);
  // An answer without an owner is final; the tables are read only when the kernel gave no answer.
  if (reply.answered) return reply.owner;
  return ownerFromTables(connection);
}

}  // namespace fgx01
