#include "scpi/socket_owner.h"

#include <gtest/gtest.h>

namespace fgx01 {

// Two connections to port 5025 (0x13A5) and the server's side of one, as /proc/net/tcp shows them.
constexpr const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:13A5 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1222 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:B0F9 0100007F:13A5 01 00000000:00000000 00:00000000 00000000  1001        0 "
    "4711 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:13A5 0100007F:B0F9 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "4712 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0100007F:C350 0100007F:13A5 01 00000000:00000000 00:00000000 00000000     0        0 "
    "4713 1 0000000000000000 20 4 30 10 -1\n"
    "garbage line\n"
    "   4: 0100007F:ZZZZ 0100007F:13A5 01\n";

TEST(SocketOwner, TheClientEndOfAConnectionTellsItsUser) {
  struct Case {
    std::uint16_t clientPort;
    std::uint16_t serverPort;
    std::optional<unsigned> owner;
  };
  const Case cases[] = {
      {0xB0F9, 0x13A5, 1001u},  // not the server's own end (user 1000) of the same connection
      {0xC350, 0x13A5, 0u},
      {0xB0F9, 0x13A6, std::nullopt},
      {0x1234, 0x13A5, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tcpClientOwner(kTable, c.clientPort, c.serverPort), c.owner) << c.clientPort;
  }
  EXPECT_EQ(tcpClientOwner("", 1, 2), std::nullopt);
}

}  // namespace fgx01
