/*
 * Checks the buffer that holds one response until the client has read it in parts of the size it
 * asks for. put stores a response and tells whether it displaced an unread one; take cuts off the
 * next part and gives the reasons why the read ended; pending and clear show and drop what is
 * left. Once the last part is taken, a further take answers ioTimeout.
 */
#include "vxi11/vxi11_output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fgx01::kVxi11ReasonEnd;
using fgx01::kVxi11ReasonRequestCount;
using fgx01::Vxi11Error;
using fgx01::Vxi11OutputBuffer;

namespace {

struct Part {
  std::string data;
  std::uint32_t reason;
};

struct SliceCase {
  const char* name;
  std::vector<std::size_t> sizes;
  std::vector<Part> parts;
};

class OutputBufferSlices : public testing::TestWithParam<SliceCase> {};

TEST_P(OutputBufferSlices, HandsOutTheResponseInRequestedPartsWithTheirReasons) {
  Vxi11OutputBuffer buffer;
  buffer.put("+1.25E+3\n");
  // The sizes and the parts are walked with the same index, so each case needs at least as many
  // parts as sizes.
  for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
    const auto read = buffer.take(GetParam().sizes[i]);
    EXPECT_EQ(read.error, Vxi11Error::none) << i;
    EXPECT_EQ(read.data, GetParam().parts[i].data) << i;
    EXPECT_EQ(read.reason, GetParam().parts[i].reason) << i;
  }
  EXPECT_FALSE(buffer.pending());
}

// The response has 9 bytes. Asking for 1024 ends only because the message ends, asking for 4 ends
// only because the count is reached, and asking for exactly 9 sets both reason bits. A size of 0
// reaches its count at once and consumes nothing.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OutputBufferSlices,
    testing::Values(
        SliceCase{"WholeInOne", {1024}, {{"+1.25E+3\n", kVxi11ReasonEnd}}},
        SliceCase{"CutThenRest",
                  {4, 100},
                  {{"+1.2", kVxi11ReasonRequestCount}, {"5E+3\n", kVxi11ReasonEnd}}},
        SliceCase{"ExactFit", {9}, {{"+1.25E+3\n", kVxi11ReasonRequestCount | kVxi11ReasonEnd}}},
        SliceCase{"ThreeParts",
                  {3, 3, 3},
                  {{"+1.", kVxi11ReasonRequestCount},
                   {"25E", kVxi11ReasonRequestCount},
                   {"+3\n", kVxi11ReasonRequestCount | kVxi11ReasonEnd}}},
        SliceCase{"ZeroSizeTakesNothing",
                  {0, 9},
                  {{"", kVxi11ReasonRequestCount},
                   {"+1.25E+3\n", kVxi11ReasonRequestCount | kVxi11ReasonEnd}}}),
    [](const testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

TEST(OutputBuffer, ReadWithNothingPendingIsAnIoTimeout) {
  Vxi11OutputBuffer buffer;
  const auto read = buffer.take(100);
  EXPECT_EQ(read.error, Vxi11Error::ioTimeout);
  EXPECT_EQ(read.data, "");
  EXPECT_EQ(read.reason, 0u);
}

// A stored response of length zero differs from no response at all: it is delivered once with the
// end reason, and only the take after that times out.
TEST(OutputBuffer, AnEmptyResponseIsReadAsAFinishedMessage) {
  Vxi11OutputBuffer buffer;
  buffer.put("");
  const auto read = buffer.take(10);
  EXPECT_EQ(read.error, Vxi11Error::none);
  EXPECT_EQ(read.data, "");
  EXPECT_EQ(read.reason, kVxi11ReasonEnd);
  EXPECT_EQ(buffer.take(10).error, Vxi11Error::ioTimeout);
}

// After two bytes of "first\n" are taken, the rest is still unread, so the next put returns true.
// "second\n" is read to its end, so the put after it returns false.
TEST(OutputBuffer, SaysWhenANewResponseReplacesAnUnreadOne) {
  Vxi11OutputBuffer buffer;
  EXPECT_FALSE(buffer.put("first\n"));
  ASSERT_EQ(buffer.take(2).data, "fi");
  EXPECT_TRUE(buffer.put("second\n"));
  EXPECT_EQ(buffer.take(100).data, "second\n");
  EXPECT_FALSE(buffer.put("third\n"));
}

TEST(OutputBuffer, ClearDropsTheUnreadResponse) {
  Vxi11OutputBuffer buffer;
  buffer.put("answer\n");
  buffer.take(3);
  buffer.clear();
  EXPECT_FALSE(buffer.pending());
  EXPECT_EQ(buffer.take(100).error, Vxi11Error::ioTimeout);
}

}  // namespace
