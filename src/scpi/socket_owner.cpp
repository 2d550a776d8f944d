/*
 * Finds which user owns the client end of a local TCP connection by searching the kernel's socket
 * tables. The overload taking only ports reads each table whole and passes it to the overload
 * taking text, which splits it into lines and columns and compares the two ports. Whatever cannot
 * be read or parsed counts as no match, so the search moves on and may end in nullopt.
 */
#include "scpi/socket_owner.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fgx01 {

namespace {

// A run of blanks separates once, so padded columns keep their index. The views point into line
// and must not outlive its text.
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

// The port of "ADDRESS:PORT", both in hexadecimal.
std::optional<unsigned> portOf(std::string_view endpoint) {
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  unsigned port = 0;
  const char* end = endpoint.data() + endpoint.size();
  const auto [next, error] = std::from_chars(endpoint.data() + colon + 1, end, port, 16);
  // Digits must reach the very end: 0100007F:9C40 gives 40000, while a stray character after the
  // port gives nullopt.
  if (error != std::errc() || next != end) return std::nullopt;
  return port;
}

std::optional<unsigned> decimal(std::string_view text) {
  unsigned value = 0;
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || next != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<unsigned> tcpClientOwner(std::string_view table, std::uint16_t clientPort,
                                       std::uint16_t serverPort) {
  // Columns: sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
  constexpr std::size_t kLocal = 1, kRemote = 2, kUid = 7;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    // The last line may lack a newline; adding 1 to npos would wrap to 0 and the loop would never
    // end.
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    const std::vector<std::string_view> columns = fields(line);
    if (columns.size() <= kUid) continue;
    // The heading line drops out here, as its column titles hold no port. So does the server's end
    // of the same connection, where the two ports are swapped.
    if (portOf(columns[kLocal]) != clientPort || portOf(columns[kRemote]) != serverPort) continue;
    if (const std::optional<unsigned> uid = decimal(columns[kUid])) return uid;
  }
  return std::nullopt;
}

std::optional<unsigned> tcpClientOwner(std::uint16_t clientPort, std::uint16_t serverPort) {
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    // A table that cannot be opened reads as empty text and so matches nothing.
    std::ifstream file(path);
    const std::string table((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (const std::optional<unsigned> uid = tcpClientOwner(table, clientPort, serverPort)) {
      return uid;
    }
  }
  return std::nullopt;
}

}  // namespace fgx01
