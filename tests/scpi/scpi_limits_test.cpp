/*
 * Checks how a parsed SCPI value becomes a number within bounds: by name alone, by clamping, or by
 * refusing what lies outside. The number, or its absence, is the return value, while complaints go
 * to the Status passed in. A caller therefore has to look at both: a clamped value comes back as a
 * usable number with an error queued beside it.
 */
#include "scpi_protocol/scpi_limits.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace fgx01::scpi {

namespace {

// In order: minimum, maximum, default and the unit that the error texts append.
constexpr Bounds kAmplitude{0.2, 10, 5, "Vpp"};

TEST(NamedNumber, MinMaxAndDefaultWithinTheLimits) {
  struct Case {
    Value value;
    Bounds bounds;
    std::optional<double> expected;
  };
  // Plain numbers and unrelated words give nullopt even when the number lies within the bounds, as
  // 3 does here: only the three names are resolved.
  const Case cases[] = {
      {Value::of(Value::Kind::Minimum), kAmplitude, 0.2},
      {Value::of(Value::Kind::Maximum), kAmplitude, 10},
      {Value::of(Value::Kind::Default), kAmplitude, 5},
      // A default beyond what the setting allows now is taken at the nearer limit.
      {Value::of(Value::Kind::Default), {1, 100, 1000, "Hz"}, 100},
      {Value::of(Value::Kind::Default), {2000, 5000, 1000, "Hz"}, 2000},
      {Value::ofNumber(3), kAmplitude, std::nullopt},
      {Value::ofWord("SINUSOID"), kAmplitude, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(namedNumber(c.value, c.bounds), c.expected) << static_cast<int>(c.value.kind);
  }
}

TEST(LimitedValue, TakesNumbersWithinTheLimitsAndClampsTheOthers) {
  struct Case {
    Value value;
    std::optional<double> expected;
    std::string error;  // what SYSTem:ERRor? says afterwards
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // Clamping returns a number and queues -222: 12 becomes 10 and 0.05 becomes 0.2. Infinity is not
  // clamped to 10 but refused, and its error names no limit. A boolean or a quoted "5" is a type
  // error, -104, and is not converted.
  const Case cases[] = {
      {Value::ofNumber(2.5), 2.5, "0,\"No error\""},
      {Value::ofNumber(10), 10, "0,\"No error\""},
      {Value::of(Value::Kind::Maximum), 10, "0,\"No error\""},
      {Value::of(Value::Kind::Default), 5, "0,\"No error\""},
      {Value::ofNumber(12), 10, "-222,\"Data out of range - limited to 10 Vpp\""},
      {Value::ofNumber(0.05), 0.2, "-222,\"Data out of range - limited to 0.2 Vpp\""},
      {Value::ofNumber(infinity), std::nullopt, "-222,\"Data out of range\""},
      {Value::ofBoolean(true), std::nullopt, "-104,\"Data type error\""},
      {Value::ofText("5"), std::nullopt, "-104,\"Data type error\""},
  };
  for (const Case& c : cases) {
    Status status;
    EXPECT_EQ(limitedValue(c.value, kAmplitude, status), c.expected) << c.error;
    // Reading takes the entry off the queue, so the count of zero below proves that no second
    // error was queued. An empty queue answers 0,"No error".
    EXPECT_EQ(status.nextError(), c.error);
    EXPECT_EQ(status.errorCount(), 0u) << c.error;
  }
}

TEST(StrictValue, RefusesWhatLimitedValueWouldClamp) {
  struct Case {
    Value value;
    // Given per row because the error text quotes the range and unit, which differ between
    // amplitude and offset.
    Bounds bounds;
    std::optional<double> expected;
    std::string error;  // what SYSTem:ERRor? says afterwards
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // Both ends belong to the range: 0.2 and 10 pass unchanged. 12 gives no number at all, where
  // limitedValue would return 10, and the error quotes the whole range instead of the nearer
  // limit.
  const Case cases[] = {
      {Value::ofNumber(2.5), kAmplitude, 2.5, "0,\"No error\""},
      {Value::ofNumber(10), kAmplitude, 10, "0,\"No error\""},
      {Value::ofNumber(0.2), kAmplitude, 0.2, "0,\"No error\""},
      {Value::of(Value::Kind::Maximum), kAmplitude, 10, "0,\"No error\""},
      {Value::of(Value::Kind::Default), {-2.5, 2.5, 0, "V"}, 0, "0,\"No error\""},
      {Value::ofNumber(12), kAmplitude, std::nullopt,
       "-222,\"Data out of range - beyond the generator's range 0.2 to 10 Vpp\""},
      {Value::ofNumber(0.05), kAmplitude, std::nullopt,
       "-222,\"Data out of range - beyond the generator's range 0.2 to 10 Vpp\""},
      {Value::ofNumber(-3),
       {-2.5, 2.5, 0, "V"},
       std::nullopt,
       "-222,\"Data out of range - beyond the generator's range -2.5 to 2.5 V\""},
      {Value::ofNumber(infinity), kAmplitude, std::nullopt, "-222,\"Data out of range\""},
      {Value::ofBoolean(true), kAmplitude, std::nullopt, "-104,\"Data type error\""},
  };
  for (const Case& c : cases) {
    Status status;
    EXPECT_EQ(strictValue(c.value, c.bounds, status), c.expected) << c.error;
    EXPECT_EQ(status.nextError(), c.error);
    EXPECT_EQ(status.errorCount(), 0u) << c.error;
  }
}

TEST(LimitedTo, WritesTheNumberWithAPointWhateverTheLocale) {
  Status status;
  status.pushError(limitedTo(0.005, "Hz"));
  // Expected as 1000000, not in exponent form. Both errors are queued before either is read, so
  // the replies also show that the oldest comes out first.
  status.pushError(limitedTo(1e6, "Hz"));
  EXPECT_EQ(status.nextError(), "-222,\"Data out of range - limited to 0.005 Hz\"");
  EXPECT_EQ(status.nextError(), "-222,\"Data out of range - limited to 1000000 Hz\"");
}

}  // namespace

}  // namespace fgx01::scpi
