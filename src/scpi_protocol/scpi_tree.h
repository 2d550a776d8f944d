#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "scpi_protocol/scpi_command.h"

namespace fgx01::scpi {

// The type of one parameter.
enum class Param : std::uint8_t {
  Integer,    // a number without suffix: *ESE, *SRE, *SAV, *RCL
  Frequency,  // a number in Hz, or MIN|MAX|DEF
  Amplitude,  // a number in V (VPP), or MIN|MAX|DEF
  Offset,     // a number in V, or MIN|MAX|DEF
  Time,       // a number in s, or MIN|MAX|DEF
  Percent,    // a number in percent (PCT), or MIN|MAX|DEF
  Boolean,    // ON|OFF or a number
  Waveform,   // FUNCtion's choices
  Spacing,    // LINear|LOGarithmic
  Word,       // any character data
  Text,       // a quoted string
  Limit,      // MIN|MAX after a numeric query
  Any,        // any one data element: the setting of a feature this generator lacks
};

// The parameters of one form of a command: `required` of them at least, `allowed` at most, the
// n-th of type types[n].
struct Params {
  std::uint8_t required = 0;
  std::uint8_t allowed = 0;
  std::array<Param, 3> types{};
};

struct Form {
  Command command;
  Params params;
};

// A node of the command tree: its set form, its query form (either may be missing) and the
// nodes below it.
struct Node {
  std::string_view name;  // long form with the short form in upper case: "FREQuency"
  std::optional<Form> set;
  std::optional<Form> query;
  std::span<const Node* const> children;
  bool takesSuffixOne = false;  // "SOURce1" names the same node as "SOURce"
};

// The root of the tree: SOURce, SYSTem, STATus, TRIGger, SEQuence and, as SOURce is optional, the
// nodes below it.
const Node& rootNode();

// The node whose children are the common commands, named without their star.
const Node& commonNode();

// The child of `node` that a header mnemonic names (short or long form, any case, a numeric
// suffix only where the child takes it), or nullptr.
const Node* findChild(const Node& node, std::string_view mnemonic);

}  // namespace fgx01::scpi
