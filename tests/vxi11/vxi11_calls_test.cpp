/*
 * Drives a running server through CoreClient and checks both ends: the error code the client
 * receives and the calls RecordingDevice noted. The fixture gives each test a new server and
 * device, so the log starts empty and an exact list also proves that nothing else reached the
 * device. Tests of refused calls rely on this to show that the server answered by itself. They
 * also separate a refusal, where the RPC succeeds and carries an error code, from a failed RPC,
 * which yields -1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_client.h"
#include "served_device.h"

using testing::ElementsAre;

namespace {

// The error codes of the core channel, as a client reads them.
constexpr long kNoError = 0;
constexpr long kNotAccessible = 3;
constexpr long kInvalidLink = 4;
constexpr long kNotSupported = 8;
constexpr long kIoTimeout = 15;
// Reason bits of a read.
constexpr long kRequestCount = 1;
// The tests compare the whole reason value, so a read that set this bit together with
// kRequestCount would give 5 and match neither.
constexpr long kEnd = 4;

// Builds the text that RecordingDevice notes: call("read", 3, "4") gives "read 3 4", and an empty
// rest adds no trailing space.
std::string call(const std::string& what, long link, const std::string& rest = "") {
  return what + " " + std::to_string(link) + (rest.empty() ? "" : " " + rest);
}

using CallsTest = ServedDevice;

TEST_F(CallsTest, CreateLinkOpensALinkToInst0) {
  CoreClient client(port);
  ASSERT_TRUE(client.connected());
  const auto link = client.createLink("inst0");
  ASSERT_EQ(client.status(), RPC_SUCCESS);
  EXPECT_EQ(link.error, kNoError);
  // The client learns how much one write may carry.
  EXPECT_GT(link.maxRecvSize, 1000u);
  // The device must have been given the same link number that the client received.
  EXPECT_THAT(device.calls(), ElementsAre(call("open", link.link)));
}

class CallsOtherDevice : public CallsTest, public testing::WithParamInterface<const char*> {};

TEST_P(CallsOtherDevice, IsNotAccessible) {
  CoreClient client(port);
  EXPECT_EQ(client.createLink(GetParam()).error, kNotAccessible);
  // The refusal is an answer of the server, not a failure of the connection.
  EXPECT_EQ(client.status(), RPC_SUCCESS);
  EXPECT_TRUE(device.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, CallsOtherDevice, testing::Values("inst1", "gpib0,2", ""));

TEST_F(CallsTest, WriteHandsTheDeviceTheBytesAndTheEndFlag) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  unsigned long accepted = 0;
  EXPECT_EQ(client.write(link, "FREQ 1", false, &accepted), kNoError);
  EXPECT_EQ(accepted, 6u);
  EXPECT_EQ(client.write(link, "000\n", true, &accepted), kNoError);
  EXPECT_EQ(accepted, 4u);
  // The first write has no " end" after its bytes, so the flag must pass through unchanged for
  // each part.
  EXPECT_THAT(device.calls(), ElementsAre(call("open", link), call("write", link, "FREQ 1"),
                                          call("write", link, "000\n end")));
}

TEST_F(CallsTest, ReadGivesTheResponseInPartsOfTheRequestSize) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  ASSERT_EQ(client.write(link, "*IDN?\n", true), kNoError);
  // The recording device answers "re:*IDN?\n".
  const auto first = client.read(link, 4);
  EXPECT_EQ(first.error, kNoError);
  EXPECT_EQ(first.data, "re:*");
  // The response has 9 bytes and 4 were asked for. The count ended this read with 5 bytes left, so
  // the end bit must be absent.
  EXPECT_EQ(first.reason, kRequestCount);
  const auto rest = client.read(link, 100);
  EXPECT_EQ(rest.error, kNoError);
  EXPECT_EQ(rest.data, "IDN?\n");
  // The remaining 5 bytes are fewer than the 100 allowed, so only the end of the response stopped
  // this read.
  EXPECT_EQ(rest.reason, kEnd);
  const auto nothing = client.read(link, 100);
  // With the response used up, a further read reports a timeout rather than success with no data.
  // The list below shows that the device was still asked.
  EXPECT_EQ(nothing.error, kIoTimeout);
  EXPECT_EQ(nothing.data, "");
  EXPECT_THAT(device.calls(), ElementsAre(call("open", link), call("write", link, "*IDN?\n end"),
                                          call("read", link, "4"), call("read", link, "100"),
                                          call("read", link, "100")));
}

TEST_F(CallsTest, ReadStatusByteAnswersTheDevicesByte) {
  // The top bit is set, so a byte widened as a signed value would arrive negative instead of as
  // 209.
  device.statusAnswer = 0xD1;
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  // No status byte can be -1, so the check below cannot pass on a value that was never filled in.
  int stb = -1;
  EXPECT_EQ(client.readStatusByte(link, &stb), kNoError);
  EXPECT_EQ(stb, 0xD1);
  EXPECT_EQ(device.calls().back(), call("stb", link));
}

TEST_F(CallsTest, ClearReachesTheDeviceAndItsResponseIsGone) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  ASSERT_EQ(client.write(link, "*IDN?\n", true), kNoError);
  EXPECT_EQ(client.clear(link), kNoError);
  EXPECT_EQ(device.calls().back(), call("clear", link));
  // The response to *IDN? was waiting before the clear; the timeout shows that it was dropped.
  EXPECT_EQ(client.read(link, 100).error, kIoTimeout);
}

TEST_F(CallsTest, DestroyLinkClosesItAndItIsUnknownAfterwards) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  EXPECT_EQ(client.destroyLink(link), kNoError);
  EXPECT_EQ(device.calls().back(), call("close", link));
  EXPECT_EQ(client.write(link, "*RST\n", true), kInvalidLink);
  EXPECT_EQ(client.destroyLink(link), kInvalidLink);
  // Only the open and the first close were noted, so the server turned down the later write and
  // destroy without the device.
  EXPECT_EQ(device.calls().size(), 2u);
}

TEST_F(CallsTest, TwoLinksKeepTheirOwnResponses) {
  CoreClient client(port);
  const long first = client.createLink("inst0").link;
  const long second = client.createLink("inst0").link;
  ASSERT_NE(first, second);
  ASSERT_EQ(client.write(first, "VOLT?\n", true), kNoError);
  ASSERT_EQ(client.write(second, "FREQ?\n", true), kNoError);
  // The links are read in the opposite order to the writes. A queue shared between them would hand
  // out the VOLT? response first.
  EXPECT_EQ(client.read(second, 100).data, "re:FREQ?\n");
  EXPECT_EQ(client.read(first, 100).data, "re:VOLT?\n");
}

// A link is known only on the connection that created it, even though both clients talk to the
// same server.
TEST_F(CallsTest, ALinkOfAnotherClientIsUnknown) {
  CoreClient owner(port);
  CoreClient other(port);
  const long link = owner.createLink("inst0").link;
  ASSERT_EQ(owner.write(link, "VOLT?\n", true), kNoError);
  EXPECT_EQ(other.read(link, 100).error, kInvalidLink);
  EXPECT_EQ(other.destroyLink(link), kInvalidLink);
  // The other client's refused read and destroy must have left both the link and its waiting
  // response intact.
  EXPECT_EQ(owner.read(link, 100).data, "re:VOLT?\n");
}

using Bare = CoreClient::Bare;

class CallsUnsupported : public CallsTest, public testing::WithParamInterface<Bare> {};

TEST_P(CallsUnsupported, AnswerNotSupportedAndLeaveTheDeviceAlone) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  // The link is a valid one, so a procedure that names it cannot be refused on the link's account.
  EXPECT_EQ(client.bare(GetParam(), link), kNotSupported);
  EXPECT_EQ(client.status(), RPC_SUCCESS);
  EXPECT_THAT(device.calls(), ElementsAre(call("open", link)));
}

INSTANTIATE_TEST_SUITE_P(Procedures, CallsUnsupported,
                         testing::Values(Bare::trigger, Bare::remote, Bare::local, Bare::lock,
                                         Bare::unlock, Bare::enableSrq, Bare::docmd,
                                         Bare::createIntrChan, Bare::destroyIntrChan));

// Each call that names a link, with a link nobody opened.
struct UnknownLinkCase {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing.
  long (*make)(CoreClient& client, long link);
};

class CallsUnknownLink : public CallsTest, public testing::WithParamInterface<UnknownLinkCase> {};

TEST_P(CallsUnknownLink, AnswersInvalidLink) {
  CoreClient client(port);
  const long link = client.createLink("inst0").link;
  // This test opens a single link on its new server, so a number 1000 higher belongs to nobody.
  EXPECT_EQ(GetParam().make(client, link + 1000), kInvalidLink);
  EXPECT_EQ(client.status(), RPC_SUCCESS);
  EXPECT_THAT(device.calls(), ElementsAre(call("open", link)));
}

// Trigger and lock are unsupported even on a valid link. Expecting kInvalidLink here, 4 and not 8,
// fixes the order of the checks: the link comes first.
INSTANTIATE_TEST_SUITE_P(
    Procedures, CallsUnknownLink,
    testing::Values(
        UnknownLinkCase{"write", [](CoreClient& c, long l) { return c.write(l, "*RST\n", true); }},
        UnknownLinkCase{"read", [](CoreClient& c, long l) { return c.read(l, 10).error; }},
        UnknownLinkCase{"readstb",
                        [](CoreClient& c, long l) {
                          int stb = 0;
                          return c.readStatusByte(l, &stb);
                        }},
        UnknownLinkCase{"clear", [](CoreClient& c, long l) { return c.clear(l); }},
        UnknownLinkCase{"destroy", [](CoreClient& c, long l) { return c.destroyLink(l); }},
        UnknownLinkCase{"trigger", [](CoreClient& c, long l) { return c.bare(Bare::trigger, l); }},
        UnknownLinkCase{"lock", [](CoreClient& c, long l) { return c.bare(Bare::lock, l); }}),
    [](const testing::TestParamInfo<UnknownLinkCase>& info) {
      // The name becomes part of the test's name, so it has to be unique in the list and made of
      // letters, digits or underscores.
      return std::string(info.param.name);
    });

}  // namespace
