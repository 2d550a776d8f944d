#pragma once

#include <string_view>
#include <variant>

#include "scpi_protocol/scpi_command.h"
#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_tree.h"

namespace fgx01::scpi {

// Reads the parameter at the front of `rest` (which starts with a character that is neither
// white space nor a separator) as the type `param`, and removes it from `rest`. What follows
// the parameter is left for the caller, which expects white space, ',' or ';' there.
std::variant<Value, ErrorCode> readValue(std::string_view& rest, Param param);

}  // namespace fgx01::scpi
