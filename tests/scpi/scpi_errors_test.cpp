/*
 * Sends error entries through the status queue and compares what comes out with the exact reply:
 * number, comma, then the quoted text, with a detail, where one is given, joined to the standard
 * text by " - ".
 */
#include "scpi_protocol/scpi_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "scpi_protocol/scpi_status.h"

namespace fgx01::scpi {

namespace {

TEST(ErrorEntry, StandardTextAloneOrWithWhatWentWrong) {
  struct Case {
    Error entry;
    std::string reply;
  };
  const Case cases[] = {
      {errors::kUndefinedHeader.entry(), "-113,\"Undefined header\""},
      {errors::kSettingsConflict.entry("the sweep is off"),
       "-221,\"Settings conflict - the sweep is off\""},
      {errors::kDataOutOfRange.entry("presets are 1 to 9"),
       "-222,\"Data out of range - presets are 1 to 9\""},
      // An empty detail still has its separator: a box without text reads as before.
      {errors::kExecutionError.entry(""), "-200,\"Execution error - \""},
      {errors::kInputBufferOverrun.entry(), "-363,\"Input buffer overrun\""},
  };
  for (const Case& c : cases) {
    // A new queue for each row, so nextError() can only return the entry just pushed.
    Status status;
    status.pushError(c.entry);
    EXPECT_EQ(status.nextError(), c.reply);
  }
}

}  // namespace

}  // namespace fgx01::scpi
