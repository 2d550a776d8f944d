/*
 * Runs the VXI-11 server on the loopback interface and talks to it over real TCP connections. The
 * ServedDevice fixture supplies a running server with its port and recording device, CoreClient
 * makes the RPC calls, and connectTo gives a bare socket for input that a proper client would not
 * send. The tests cover which programs are answered, what happens to links when a client or the
 * server goes away, and how start, stop and registration fail. The server works alongside the
 * test, so effects of a disconnect are waited for, while effects of stop are checked as soon as it
 * returns.
 */
#include "vxi11/vxi11_server.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "core_client.h"
#include "served_device.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A plain TCP connection to the loopback port; -1 when refused.
int connectTo(std::uint16_t port) {
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address have to be in network byte order in the socket address.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

using ServerTest = ServedDevice;

TEST_F(ServerTest, ListensOnAFreePortItNames) {
  EXPECT_NE(port, 0);
  EXPECT_EQ(server.port(), port);
  EXPECT_TRUE(server.running());
  CoreClient client(port);
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ping(), RPC_SUCCESS);
}

struct ProgramCase {
  const char* name;
  unsigned long program;
  unsigned long version;
  clnt_stat status;
};

class ServerPrograms : public ServerTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ServerPrograms, AnswerOnlyTheCoreChannelsProgramAndVersion) {
  CoreClient client(port, GetParam().program, GetParam().version);
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ping(), GetParam().status);
}

// Another version of the core program and another program number must fail with different RPC
// statuses, so a client can tell a wrong version from a service that is not offered here.
INSTANTIATE_TEST_SUITE_P(
    Calls, ServerPrograms,
    testing::Values(ProgramCase{"Core", 0x0607AF, 1, RPC_SUCCESS},
                    ProgramCase{"OtherVersion", 0x0607AF, 2, RPC_PROGVERSMISMATCH},
                    ProgramCase{"AbortChannel", 0x0607B0, 1, RPC_PROGUNAVAIL}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// The server notices a dropped connection in its own time, so the test waits for both close calls
// before it looks at the open links. The other client then writes and reads to show that its link
// still works.
TEST_F(ServerTest, AClientThatDisconnectsHasItsLinksClosed) {
  CoreClient leaving(port);
  CoreClient staying(port);
  const long first = leaving.createLink("inst0").link;
  const long second = leaving.createLink("inst0").link;
  const long kept = staying.createLink("inst0").link;
  leaving.disconnect();
  EXPECT_TRUE(device.waitForCall("close " + std::to_string(first)));
  EXPECT_TRUE(device.waitForCall("close " + std::to_string(second)));
  EXPECT_THAT(device.openLinks(), ElementsAre(kept));
  ASSERT_EQ(staying.write(kept, "*IDN?\n", true), 0);
  EXPECT_EQ(staying.read(kept, 100).data, "re:*IDN?\n");
}

TEST_F(ServerTest, StopClosesTheLinksAndTheSocket) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  // stop has closed the link at the device and given up the port by the time it returns, so
  // nothing below needs to wait. The second stop at the end shows that stopping a stopped server
  // is allowed.
  server.stop();
  EXPECT_FALSE(server.running());
  EXPECT_EQ(device.calls().back(), "close " + std::to_string(link));
  EXPECT_EQ(connectTo(port), -1);
  EXPECT_EQ(client.write(link, "*RST\n", true), -1);
  server.stop();
}

TEST_F(ServerTest, StopDoesNotWaitForACallCutOffMidRecord) {
  const int descriptor = connectTo(port);
  ASSERT_GE(descriptor, 0);
  // The record mark announces 100 bytes; only 8 come.
  const unsigned char partial[] = {0x80, 0, 0, 100, 1, 2, 3, 4, 0, 0, 0, 0};
  ASSERT_EQ(write(descriptor, partial, sizeof partial), static_cast<ssize_t>(sizeof partial));
  // Gives the server time to read the partial record and to be waiting for the other 92 bytes when
  // stop is called.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto before = std::chrono::steady_clock::now();
  server.stop();
  // The steady clock keeps a change of the system time from spoiling the measurement. Without a
  // way to interrupt the pending read, stop would hang on the bytes that never come.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  EXPECT_TRUE(device.calls().empty());
  close(descriptor);
}

// Port 0 lets the system choose a free port, so the client must use the port that start returns
// and not the one of the first run.
TEST_F(ServerTest, StartsAgainAfterStop) {
  server.stop();
  const auto again = server.start("127.0.0.1", 0);
  ASSERT_TRUE(again) << again.reason();
  CoreClient client(*again);
  EXPECT_EQ(client.createLink("inst0").error, 0);
}

TEST_F(ServerTest, APortInUseIsAFailureThatNamesIt) {
  RecordingDevice other;
  fgx01::Vxi11Server second(other);
  // The fixture's server already listens on this port, so the second one cannot bind it.
  const auto started = second.start("127.0.0.1", port);
  ASSERT_FALSE(started);
  EXPECT_THAT(started.reason(), HasSubstr(std::to_string(port)));
  EXPECT_THAT(started.reason(), HasSubstr("127.0.0.1"));
  EXPECT_FALSE(second.running());
}

TEST(Server, ANameInsteadOfAnAddressIsAFailure) {
  RecordingDevice device;
  fgx01::Vxi11Server server(device);
  const auto started = server.start("localhost.invalid", 0);
  ASSERT_FALSE(started);
  EXPECT_THAT(started.reason(), HasSubstr("localhost.invalid"));
  EXPECT_FALSE(server.running());
}

// The link number is declared outside the block because it is compared after the server is gone.
// The client is declared after the server and is therefore destroyed first; either way the close
// must be recorded before the server's destructor returns.
TEST(Server, TheDestructorStopsAndClosesTheLinks) {
  RecordingDevice device;
  long link = 0;
  {
    fgx01::Vxi11Server server(device);
    const auto started = server.start("127.0.0.1", 0);
    ASSERT_TRUE(started) << started.reason();
    CoreClient client(*started);
    link = client.createLink("inst0").link;
  }
  EXPECT_EQ(device.calls().back(), "close " + std::to_string(link));
  EXPECT_TRUE(device.openLinks().empty());
}

TEST(Server, RegisteringNeedsAServerThatRuns) {
  RecordingDevice device;
  fgx01::Vxi11Server server(device);
  const auto registered = server.registerWithRpcbind();
  ASSERT_FALSE(registered);
  EXPECT_THAT(registered.reason(), HasSubstr("not serving"));
}

}  // namespace
