#pragma once

#include <optional>
#include <string_view>

namespace fgx01 {

// The integer held by a value of the settings file: signed decimal, or hexadecimal after "0x",
// "0X" or "$". Spaces and tabs around the whole value are ignored, a sign may stand before the
// hexadecimal prefix ("-$20" is -32), nothing may stand between the parts. Anything else, and a
// number outside int, gives nullopt so that the caller falls back to its default.
std::optional<int> parseSettingsInteger(std::string_view text);

}  // namespace fgx01
