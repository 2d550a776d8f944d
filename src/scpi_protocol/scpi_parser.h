#pragma once

#include <string_view>

#include "scpi_protocol/scpi_command.h"

namespace fgx01::scpi {

// Parses one program message: one line, its terminator (and any CR before it) already removed.
// Units are separated by ';'. A header without a leading ':' is taken relative to the path the
// previous header of the same message left (its nodes less the last one); a leading ':' starts
// from the root; common commands (*IDN?) leave the path alone. The units are returned in order
// up to the first error, which ends the message: the rest of the line is not looked at, the
// units before the error still run. An empty line, or one of empty units, is no error.
//
// Linear in the line's length, without recursion; memory in proportion to the line.
Message parseMessage(std::string_view line);

}  // namespace fgx01::scpi
