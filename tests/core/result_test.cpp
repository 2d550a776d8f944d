/*
 * Checks Result, which holds a value or a failure and converts to true only with a value, together
 * with its form for void. reason() is empty on success and otherwise gives the failure's text, for
 * the standard Failure as well as for a type of the caller's.
 */
#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fgx01 {

TEST(Result, HoldsTheValueOrTheReason) {
  const Result<int> value = 42;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 42);
  EXPECT_EQ(value.reason(), "");

  const Result<int> failed = Failure{"cannot open /dev/hidraw9: Permission denied"};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.reason(), "cannot open /dev/hidraw9: Permission denied");
}

TEST(Result, GivesAMoveOnlyValueAway) {
  Result<std::unique_ptr<std::string>> made = std::make_unique<std::string>("block");
  ASSERT_TRUE(made);
  const std::unique_ptr<std::string> taken = std::move(*made);
  EXPECT_EQ(*taken, "block");
  // Moving out takes the pointer but not the state: the Result still holds a value, which is now
  // null.
  EXPECT_EQ((*made).get(), nullptr);
}

TEST(Result, WithoutAValueOnlySuccessOrTheReason) {
  EXPECT_TRUE(Result<void>());
  EXPECT_EQ(Result<void>().reason(), "");
  const Result<void> failed = Failure{"cannot fsync FGX01.ini.tmp1-0: Input/output error"};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.reason(), "cannot fsync FGX01.ini.tmp1-0: Input/output error");
  // An empty reason is still a failure.
  EXPECT_FALSE(Result<void>(Failure{}));
}

// A failure type of the caller's own, for a caller that acts on the kind of failure.
struct StepFailure {
  enum class Step { Open, Read };
  Step step;
  // reason() returns this member, so a failure type of the caller's own has to supply the text
  // under this name.
  std::string reason;
};

TEST(Result, AFailureOfItsOwnTypeKeepsItsKindAndReason) {
  const Result<int, StepFailure> failed = StepFailure{StepFailure::Step::Read, "Is a directory"};
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failure().step, StepFailure::Step::Read);
  EXPECT_EQ(failed.reason(), "Is a directory");
  const Result<int, StepFailure> value = 7;
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);
  EXPECT_EQ(value.reason(), "");

  // Without a value to hold, default construction means success.
  const Result<void, StepFailure> done;
  EXPECT_TRUE(done);
  const Result<void, StepFailure> notOpened = StepFailure{StepFailure::Step::Open, ""};
  ASSERT_FALSE(notOpened) << "an empty reason is still a failure";
  EXPECT_EQ(notOpened.failure().step, StepFailure::Step::Open);
}

}  // namespace fgx01
