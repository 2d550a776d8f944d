#pragma once

#include <string>
#include <string_view>

#include "scpi_protocol/scpi_command.h"

namespace fgx01::scpi {

// One error of the SCPI error queue: its code and the standard text that names it.
struct ErrorCode {
  int code;
  std::string_view text;

  // The queue entry that says only what kind of error it was: -113,"Undefined header".
  Error entry() const { return {code, std::string(text)}; }
  // The queue entry that also says what went wrong: -221,"Settings conflict - the sweep is off".
  Error entry(std::string_view detail) const {
    return {code, std::string(text) + " - " + std::string(detail)};
  }

  friend constexpr bool operator==(const ErrorCode& a, const ErrorCode& b) {
    return a.code == b.code;
  }
};

// Every error this instrument reports, with the texts of the SCPI standard.
namespace errors {

// Command errors (-1xx): the message could not be read.
inline constexpr ErrorCode kCommandError{-100, "Command error"};
inline constexpr ErrorCode kSyntaxError{-102, "Syntax error"};
inline constexpr ErrorCode kInvalidSeparator{-103, "Invalid separator"};
inline constexpr ErrorCode kDataTypeError{-104, "Data type error"};
inline constexpr ErrorCode kParameterNotAllowed{-108, "Parameter not allowed"};
inline constexpr ErrorCode kMissingParameter{-109, "Missing parameter"};
inline constexpr ErrorCode kUndefinedHeader{-113, "Undefined header"};
inline constexpr ErrorCode kNumericDataError{-120, "Numeric data error"};
inline constexpr ErrorCode kInvalidCharacterInNumber{-121, "Invalid character in number"};
inline constexpr ErrorCode kInvalidSuffix{-131, "Invalid suffix"};
inline constexpr ErrorCode kInvalidCharacterData{-141, "Invalid character data"};
inline constexpr ErrorCode kStringDataError{-150, "String data error"};

// Execution errors (-2xx): the command was read but could not be carried out.
inline constexpr ErrorCode kExecutionError{-200, "Execution error"};
inline constexpr ErrorCode kTriggerIgnored{-211, "Trigger ignored"};
inline constexpr ErrorCode kSettingsConflict{-221, "Settings conflict"};
inline constexpr ErrorCode kDataOutOfRange{-222, "Data out of range"};
inline constexpr ErrorCode kIllegalParameterValue{-224, "Illegal parameter value"};
inline constexpr ErrorCode kHardwareMissing{-241, "Hardware missing"};
inline constexpr ErrorCode kFileNameNotFound{-256, "File name not found"};

// Device-specific errors (-3xx): the connection itself could not keep up.
inline constexpr ErrorCode kQueueOverflow{-350, "Queue overflow"};
inline constexpr ErrorCode kInputBufferOverrun{-363, "Input buffer overrun"};

}  // namespace errors

}  // namespace fgx01::scpi
