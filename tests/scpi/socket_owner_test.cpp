#include "scpi_protocol/socket_owner.h"

#include <gtest/gtest.h>

namespace fgx01 {

namespace {

// 127.0.0.1 and 127.0.0.2, in network order.
constexpr std::array<std::uint8_t, 16> kLoopback{127, 0, 0, 1};
constexpr std::array<std::uint8_t, 16> kOtherLoopback{127, 0, 0, 2};

TcpConnection connection(std::array<std::uint8_t, 16> client, std::uint16_t clientPort,
                         std::uint16_t serverPort) {
  TcpConnection c;
  c.clientAddress = client;
  c.clientPort = clientPort;
  c.serverAddress = kLoopback;
  c.serverPort = serverPort;
  return c;
}

// Connections to 127.0.0.1:5025 (0100007F:13A5) as /proc/net/tcp shows them: the listener; a
// client of user 1001 and the server's own end of it (user 1000); a client of root; an end that
// has closed into a time-wait entry, which always names user 0; an orphan still sending its
// FIN (inode 0, owner kept); and a client bound to port 5025 of 127.0.0.2, whose connection's
// server end has the same two port numbers as the client end.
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
    "   4: 0100007F:C351 0100007F:13A5 06 00000000:00000000 03:00001770 00000000     0        0 "
    "0 3 0000000000000000\n"
    "   5: 0100007F:C352 0100007F:13A5 05 00000000:00000000 03:00001770 00000000     0        0 "
    "0 3 0000000000000000\n"
    "   6: 0100007F:C353 0100007F:13A5 04 00000000:00000000 01:00000014 00000000  1001        0 "
    "0 2 0000000000000000 20 4 30 10 -1\n"
    "   7: 0200007F:13A5 0100007F:13A5 01 00000000:00000000 00:00000000 00000000 65534        0 "
    "4714 1 0000000000000000 20 4 30 10 -1\n"
    "   8: 0100007F:13A5 0200007F:13A5 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "4715 1 0000000000000000 20 4 30 10 -1\n"
    "garbage line\n"
    "   9: 0100007F:ZZZZ 0100007F:13A5 01\n";

TEST(SocketOwner, TheClientEndOfAConnectionTellsItsUser) {
  struct Case {
    const char* what;
    TcpConnection connection;
    std::optional<unsigned> owner;
  };
  const Case cases[] = {
      {"a client, not the server's own end", connection(kLoopback, 0xB0F9, 0x13A5), 1001u},
      {"root's client", connection(kLoopback, 0xC350, 0x13A5), 0u},
      {"a time-wait entry names no one", connection(kLoopback, 0xC351, 0x13A5), std::nullopt},
      {"nor does a closed end in FIN-WAIT-2", connection(kLoopback, 0xC352, 0x13A5), std::nullopt},
      {"an orphan sending its FIN keeps its owner", connection(kLoopback, 0xC353, 0x13A5), 1001u},
      {"another loopback address with the server's port",
       connection(kOtherLoopback, 0x13A5, 0x13A5), 65534u},
      {"another server port", connection(kLoopback, 0xB0F9, 0x13A6), std::nullopt},
      {"no such client", connection(kLoopback, 0x1234, 0x13A5), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tcpClientOwner(kTable, c.connection), c.owner) << c.what;
  }
  EXPECT_EQ(tcpClientOwner("", connection(kLoopback, 1, 2)), std::nullopt);
}

TEST(SocketOwner, AnIpv6ClientIsFoundByItsFourWords) {
  // ::1 is written as the words 0, 0, 0, 0x01000000 (network order read on a little-endian
  // machine).
  TcpConnection c;
  c.ipv6 = true;
  c.clientAddress[15] = 1;
  c.serverAddress[15] = 1;
  c.clientPort = 0xB0F9;
  c.serverPort = 0x13A5;
  const std::string table =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:B0F9 00000000000000000000000001000000:13A5 01 "
      "00000000:00000000 00:00000000 00000000  1001        0 4711 1 0000000000000000 20 4 30 10 "
      "-1\n";
  EXPECT_EQ(tcpClientOwner(table, c), 1001u);
}

}  // namespace

}  // namespace fgx01
