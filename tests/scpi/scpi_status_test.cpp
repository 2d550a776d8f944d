/*
 * Checks the SCPI status model through its public calls: an error queue, event registers and
 * enable masks that all feed one status byte. Each test starts from a fresh Status, pushes errors
 * or events and reads the outcome back. The order of the assertions matters, because nextError,
 * allErrors, readEsr and readEvent consume what they return, while stb and errorCount only look.
 * Queue and event register are separate stores, so emptying one leaves the other as it was.
 */
#include "scpi_protocol/scpi_status.h"

#include <gtest/gtest.h>

#include <string>

namespace fgx01::scpi {

namespace {

TEST(Status, StartsEmpty) {
  Status status;
  EXPECT_EQ(status.errorCount(), 0u);
  EXPECT_EQ(status.nextError(), "0,\"No error\"");
  EXPECT_EQ(status.readEsr(), 0);
  EXPECT_EQ(status.stb(), 0);
  EXPECT_EQ(status.ese(), 0);
  EXPECT_EQ(status.sre(), 0);
}

TEST(Status, HandsErrorsOutOldestFirst) {
  Status status;
  status.pushError(-113, "Undefined header");
  status.pushError(Error{-222, "Data out of range"});
  status.pushError(-200, "Quote \" in text");
  EXPECT_EQ(status.errorCount(), 3u);
  EXPECT_EQ(status.nextError(), "-113,\"Undefined header\"");
  EXPECT_EQ(status.errorCount(), 2u);
  EXPECT_EQ(status.nextError(), "-222,\"Data out of range\"");
  // A quote inside the text comes out doubled, the SCPI way of escaping it within a quoted string.
  EXPECT_EQ(status.nextError(), "-200,\"Quote \"\" in text\"");
  EXPECT_EQ(status.nextError(), "0,\"No error\"");
  EXPECT_EQ(status.errorCount(), 0u);
}

TEST(Status, KeepsTwentyErrorsThenMarksTheOverflow) {
  Status full;
  // The codes run from -101 to -120, so they share the command error bit, and the twentieth still
  // fits without an overflow.
  for (int i = 1; i <= 20; ++i) full.pushError(-100 - i, "Error " + std::to_string(i));
  EXPECT_EQ(full.errorCount(), 20u);
  EXPECT_EQ(full.readEsr(), Status::kCommandError);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(full.nextError(), std::to_string(-100 - i) + ",\"Error " + std::to_string(i) + "\"");
  }

  Status overflowing;
  // Errors 21 to 25 find the queue full. The last place turns into the -350 marker, so errors 1 to
  // 19 survive, the twentieth is lost and the count stays at 20.
  for (int i = 1; i <= 25; ++i) overflowing.pushError(-100 - i, "Error " + std::to_string(i));
  EXPECT_EQ(overflowing.errorCount(), 20u);
  // The overflow is a device-dependent error of its own.
  EXPECT_EQ(overflowing.readEsr(), Status::kCommandError | Status::kDeviceDependentError);
  for (int i = 1; i <= 19; ++i) {
    EXPECT_EQ(overflowing.nextError(),
              std::to_string(-100 - i) + ",\"Error " + std::to_string(i) + "\"");
  }
  EXPECT_EQ(overflowing.nextError(), "-350,\"Queue overflow\"");
  EXPECT_EQ(overflowing.nextError(), "0,\"No error\"");
}

TEST(Status, QueuesBehindTheOverflowOnceThereIsRoom) {
  Status status;
  // 22 pushes leave 19 copies of -222 with the marker behind them. Reading one frees a place for
  // -113, which makes 18 + 1 + 1 = 20 entries.
  for (int i = 0; i < 22; ++i) status.pushError(-222, "Data out of range");
  EXPECT_EQ(status.nextError(), "-222,\"Data out of range\"");
  status.pushError(-113, "Undefined header");
  EXPECT_EQ(status.errorCount(), 20u);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(status.nextError(), "-222,\"Data out of range\"");
  EXPECT_EQ(status.nextError(), "-350,\"Queue overflow\"");
  EXPECT_EQ(status.nextError(), "-113,\"Undefined header\"");
  EXPECT_EQ(status.errorCount(), 0u);
}

TEST(Status, SetsTheEventBitOfEachErrorClassUntilRead) {
  struct Case {
    int code;
    int bit;
  };
  // The hundreds of a negative code choose the bit: -1xx bit 5, -2xx bit 4, -3xx bit 3, -4xx bit
  // 2. The positive 7 counts as device-dependent, bit 3.
  const Case cases[] = {
      {-100, 1 << 5}, {-113, 1 << 5}, {-199, 1 << 5}, {-200, 1 << 4}, {-224, 1 << 4},
      {-310, 1 << 3}, {-350, 1 << 3}, {-410, 1 << 2}, {-420, 1 << 2}, {7, 1 << 3},
  };
  for (const Case& c : cases) {
    Status status;
    status.pushError(c.code, "Some error");
    EXPECT_EQ(status.readEsr(), c.bit) << c.code;
    // Reading clears the register but takes nothing from the queue.
    EXPECT_EQ(status.readEsr(), 0) << c.code;
    EXPECT_EQ(status.errorCount(), 1u) << c.code;
  }

  Status status;
  status.operationComplete();
  status.pushError(-113, "Undefined header");
  status.pushError(-410, "Query INTERRUPTED");
  EXPECT_EQ(status.readEsr(), 1 | (1 << 5) | (1 << 2));
  EXPECT_EQ(status.readEsr(), 0);
}

TEST(Status, KeepsEightBitEnableMasksWithoutTheSummaryBitInSre) {
  Status status;
  // 0x1FF has nine bits. ESE keeps the low eight; SRE also drops bit 6 (64), giving 0xBF, since
  // that bit is the summary and cannot enable itself.
  status.setEse(0x1FF);
  status.setSre(0x1FF);
  EXPECT_EQ(status.ese(), 0xFF);
  EXPECT_EQ(status.sre(), 0xBF);
  status.setSre(64);
  EXPECT_EQ(status.sre(), 0);
  status.setEse(36);
  EXPECT_EQ(status.ese(), 36);
}

TEST(Status, SummarizesQueueAndEnabledEventsInTheStatusByte) {
  Status status;
  status.pushError(-113, "Undefined header");
  // The 4 stands for a queue that is not empty and needs no enable; 64 joins it once SRE selects a
  // bit that is set.
  EXPECT_EQ(status.stb(), 4);
  status.setSre(4);
  EXPECT_EQ(status.stb(), 4 | 64);
  status.setSre(0);

  status.setEse(1 << 4);
  EXPECT_EQ(status.stb(), 4) << "the command error is not enabled";
  status.setEse(1 << 5);
  EXPECT_EQ(status.stb(), 4 | 32);
  status.setSre(32);
  EXPECT_EQ(status.stb(), 4 | 32 | 64);

  EXPECT_EQ(status.nextError(), "-113,\"Undefined header\"");
  // Only the 4 goes with the last error. The 32 rests on the latched event, so it and the 64 last
  // until readEsr.
  EXPECT_EQ(status.stb(), 32 | 64) << "reading the queue leaves the event register";
  EXPECT_EQ(status.readEsr(), 32);
  EXPECT_EQ(status.stb(), 0);

  status.setEse(1);
  status.setSre(32);
  status.operationComplete();
  EXPECT_EQ(status.stb(), 32 | 64);
}

TEST(Status, ShowsAWaitingResponseWhenAsked) {
  Status status;
  // The 16 comes from the argument alone; nothing about a waiting response is stored.
  EXPECT_EQ(status.stb(true), 16);
  status.setSre(16);
  EXPECT_EQ(status.stb(true), 16 | 64);
  EXPECT_EQ(status.stb(false), 0);
}

TEST(Status, ClearEmptiesQueueAndEventsButKeepsTheEnables) {
  Status status;
  for (int i = 0; i < 25; ++i) status.pushError(-222, "Data out of range");
  status.operationComplete();
  status.setEse(255);
  status.setSre(36);
  // Makes sure there is something to clear, so the zero below proves something.
  ASSERT_NE(status.stb(), 0);
  status.clear();
  EXPECT_EQ(status.errorCount(), 0u);
  EXPECT_EQ(status.nextError(), "0,\"No error\"");
  EXPECT_EQ(status.stb(), 0);
  EXPECT_EQ(status.readEsr(), 0);
  EXPECT_EQ(status.ese(), 255);
  EXPECT_EQ(status.sre(), 36);
}

TEST(Status, HandsEveryErrorOutAtOnce) {
  Status status;
  EXPECT_EQ(status.allErrors(), "0,\"No error\"");
  status.pushError(-113, "Undefined header");
  status.pushError(-222, "Data out of range - limited to 10 Vpp");
  EXPECT_EQ(status.allErrors(),
            "-113,\"Undefined header\",-222,\"Data out of range - limited to 10 Vpp\"");
  EXPECT_EQ(status.errorCount(), 0u);
}

TEST(Status, OperationEventsLatchWhatCameOnAndReachTheStatusByteWhenEnabled) {
  Status status;
  status.operation().setCondition(Status::kSweeping);
  EXPECT_EQ(status.stb(), 0) << "not enabled";
  // Enabling after the event still raises the summary, because the status byte is worked out from
  // the latched event and the current mask.
  status.operation().enable = Status::kSweeping;
  EXPECT_EQ(status.stb(), Status::kOperationSummary);
  status.operation().setCondition(0);
  EXPECT_EQ(status.operation().condition, 0);
  EXPECT_EQ(status.operation().readEvent(), Status::kSweeping) << "latched after it went off";
  EXPECT_EQ(status.operation().readEvent(), 0) << "reading clears";
  EXPECT_EQ(status.stb(), 0);
  status.operation().setCondition(Status::kSweeping);
  // The repeated value is no new rise. clear() then drops the event but not the condition, so a
  // bit that stays on does not latch again.
  status.operation().setCondition(Status::kSweeping);
  status.clear();
  EXPECT_EQ(status.operation().readEvent(), 0) << "*CLS clears the event, no new edge came";
  EXPECT_EQ(status.operation().condition, Status::kSweeping);

  status.questionable().enable = 1;
  status.questionable().setCondition(1);
  EXPECT_EQ(status.stb(), Status::kQuestionableSummary);
  status.setSre(Status::kQuestionableSummary);
  EXPECT_EQ(status.stb(), Status::kQuestionableSummary | Status::kMasterSummary);
  // The questionable event is still unread here; zeroing the enables is enough to take its
  // summary, and the 64 with it, out of the status byte.
  status.preset();
  EXPECT_EQ(status.operation().enable, 0);
  EXPECT_EQ(status.questionable().enable, 0);
  EXPECT_EQ(status.stb(), 0);
}

}  // namespace

}  // namespace fgx01::scpi
