/*
 * Turns a ParseError into an Error: the enumerator's own value is the code and a switch supplies
 * the text.
 */
#pragma once

#include "scpi_protocol/scpi_command.h"

namespace fgx01::scpi {

// The command errors (-1xx) the parser reports, with their standard texts.
enum class ParseError {
  Syntax = -102,
  InvalidSeparator = -103,
  DataType = -104,
  ParameterNotAllowed = -108,
  MissingParameter = -109,
  UndefinedHeader = -113,
  NumericData = -120,
  InvalidCharacterInNumber = -121,
  InvalidSuffix = -131,
  InvalidCharacterData = -141,
  StringData = -150,
};

inline Error toError(ParseError error) {
  // ParseError::Syntax gives -102 this way, so renumbering an enumerator changes the code that is
  // reported.
  const int code = static_cast<int>(error);
  switch (error) {
    case ParseError::Syntax:
      return {code, "Syntax error"};
    case ParseError::InvalidSeparator:
      return {code, "Invalid separator"};
    case ParseError::DataType:
      return {code, "Data type error"};
    case ParseError::ParameterNotAllowed:
      return {code, "Parameter not allowed"};
    case ParseError::MissingParameter:
      return {code, "Missing parameter"};
    case ParseError::UndefinedHeader:
      return {code, "Undefined header"};
    case ParseError::NumericData:
      return {code, "Numeric data error"};
    case ParseError::InvalidCharacterInNumber:
      return {code, "Invalid character in number"};
    case ParseError::InvalidSuffix:
      return {code, "Invalid suffix"};
    case ParseError::InvalidCharacterData:
      return {code, "Invalid character data"};
    case ParseError::StringData:
      return {code, "String data error"};
  }
  // Reached only by a value outside the enumerators, such as one cast from another integer; it
  // keeps its code and gets a general text. With no default case above, compilers can warn about
  // an enumerator that has no text.
  return {code, "Command error"};
}

}  // namespace fgx01::scpi
