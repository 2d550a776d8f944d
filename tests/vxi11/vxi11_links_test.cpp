/*
 * Checks the table of VXI-11 links that stands between client connections and the device. Each
 * test builds a RecordingDevice and a Vxi11Links on top of it, opens links under one or two
 * connection keys, and then compares two views: what the link table answers and which "open n" and
 * "close n" calls reached the device. Only the instrument name "inst0" gets through to the device,
 * and a link answers only under the key that opened it.
 */
#include "vxi11/vxi11_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_device.h"

using fgx01::Vxi11Error;
using fgx01::Vxi11Links;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The address of each object, not its value, is handed over as the connection key, so two separate
// objects stand for two connections.
const int clientA = 1;
const int clientB = 2;

TEST(Links, OpensNumberedLinksToInst0AtTheDevice) {
  RecordingDevice device;
  Vxi11Links links(device);
  const auto first = links.open(&clientA, "inst0");
  const auto second = links.open(&clientA, "inst0");
  EXPECT_EQ(first.error, Vxi11Error::none);
  EXPECT_EQ(second.error, Vxi11Error::none);
  EXPECT_NE(first.link, second.link);
  EXPECT_TRUE(links.owns(&clientA, first.link));
  EXPECT_TRUE(links.owns(&clientA, second.link));
  EXPECT_EQ(device.calls(), (std::vector<std::string>{"open " + std::to_string(first.link),
                                                      "open " + std::to_string(second.link)}));
}

class LinksOtherNames : public testing::TestWithParam<const char*> {};

TEST_P(LinksOtherNames, AreNotAccessibleAndNeverReachTheDevice) {
  RecordingDevice device;
  Vxi11Links links(device);
  EXPECT_EQ(links.open(&clientA, GetParam()).error, Vxi11Error::deviceNotAccessible);
  EXPECT_THAT(device.calls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, LinksOtherNames,
                         testing::Values("inst1", "INST0", "inst", "inst00", "gpib0,5", "",
                                         "hislip0"));

// The three calls are the refused open, the accepted open and one close. Had the refused link been
// kept, closeAll would have closed it too and the count would be four.
TEST(Links, ADeviceThatRefusesKeepsNoLink) {
  RecordingDevice device;
  device.openAnswer = Vxi11Error::outOfResources;
  Vxi11Links links(device);
  const auto opened = links.open(&clientA, "inst0");
  EXPECT_EQ(opened.error, Vxi11Error::outOfResources);
  device.openAnswer = Vxi11Error::none;
  const auto next = links.open(&clientA, "inst0");
  ASSERT_EQ(next.error, Vxi11Error::none);
  links.closeAll();
  EXPECT_EQ(device.calls().back(), "close " + std::to_string(next.link));
  EXPECT_EQ(device.calls().size(), 3u);
}

TEST(Links, ALinkAnswersOnlyOnItsOwnConnection) {
  RecordingDevice device;
  Vxi11Links links(device);
  const auto opened = links.open(&clientA, "inst0");
  EXPECT_FALSE(links.owns(&clientB, opened.link));
  EXPECT_EQ(links.close(&clientB, opened.link), Vxi11Error::invalidLink);
  EXPECT_TRUE(links.owns(&clientA, opened.link));
}

// Two calls are expected, the open and one close: the second close fails in the link table and
// never reaches the device.
TEST(Links, CloseEndsTheLinkAtTheDeviceOnce) {
  RecordingDevice device;
  Vxi11Links links(device);
  const auto opened = links.open(&clientA, "inst0");
  EXPECT_EQ(links.close(&clientA, opened.link), Vxi11Error::none);
  EXPECT_EQ(links.close(&clientA, opened.link), Vxi11Error::invalidLink);
  EXPECT_FALSE(links.owns(&clientA, opened.link));
  EXPECT_EQ(device.calls().back(), "close " + std::to_string(opened.link));
  EXPECT_EQ(device.calls().size(), 2u);
}

// The links are opened in the order A, B, A, so closing A's links has to step over B's link in
// between.
TEST(Links, ClosingAConnectionClosesItsLinksOnly) {
  RecordingDevice device;
  Vxi11Links links(device);
  const auto a1 = links.open(&clientA, "inst0");
  const auto b = links.open(&clientB, "inst0");
  const auto a2 = links.open(&clientA, "inst0");
  links.closeConnection(&clientA);
  EXPECT_FALSE(links.owns(&clientA, a1.link));
  EXPECT_FALSE(links.owns(&clientA, a2.link));
  EXPECT_TRUE(links.owns(&clientB, b.link));
  EXPECT_THAT(device.openLinks(), ElementsAre(b.link));
}

TEST(Links, NumbersAreNotReusedWhileOpen) {
  RecordingDevice device;
  Vxi11Links links(device);
  const auto first = links.open(&clientA, "inst0");
  const auto second = links.open(&clientA, "inst0");
  ASSERT_EQ(links.close(&clientA, first.link), Vxi11Error::none);
  const auto third = links.open(&clientA, "inst0");
  // The new number is compared only with the link that is still open; the number of the closed
  // link may come back.
  EXPECT_NE(third.link, second.link);
  EXPECT_GT(third.link, 0);
}

}  // namespace
