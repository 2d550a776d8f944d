/*
 * Splits a program message into units and resolves each against the command tree, from left to
 * right. parseMessage() keeps one view of the text still to read, which readHeader() and
 * readValues() shorten as they consume it, so each has to stop where the next one starts. The
 * node's query or set form tells readValues() which parameter types to expect, and the node's
 * parent becomes the starting path for the next unit. The first ErrorCode from either step ends
 * the loop.
 */
#include "scpi_protocol/scpi_parser.h"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "scpi_protocol/scpi_characters.h"
#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_tree.h"
#include "scpi_protocol/scpi_values.h"

namespace fgx01::scpi {

namespace {

struct Header {
  const Node* node = nullptr;
  // The node the header's last mnemonic was found below: the path for the next unit. nullptr for
  // a common command, which does not change the path.
  const Node* parent = nullptr;
  bool query = false;
};

bool atUnitEnd(std::string_view rest) {
  return rest.empty() || rest.front() == ';';
}

// Follows the mnemonics of a header from parent; the error when one is not found there.
std::optional<ErrorCode> followHeader(std::string_view& rest, const Node* parent, Header& header) {
  for (;;) {
    const std::string_view mnemonic = takeMnemonic(rest);
    // No mnemonic where one is due, as after the colon in "VOLT:".
    if (mnemonic.empty()) return errors::kSyntaxError;
    const Node* node = findChild(*parent, mnemonic);
    if (node == nullptr) return errors::kUndefinedHeader;
    if (rest.empty() || rest.front() != ':') {
      // Filled in only on success, so a failed lookup leaves header untouched for the second try
      // from the root. For "VOLT:OFFS" node is OFFSet and parent is VOLTage.
      header.node = node;
      header.parent = parent;
      return std::nullopt;
    }
    rest.remove_prefix(1);
    parent = node;
  }
}

std::variant<Header, ErrorCode> readHeader(std::string_view& rest, const Node& path) {
  Header header;
  // rest must not be empty here; parseMessage() has checked that.
  if (rest.front() == '*') {
    rest.remove_prefix(1);
    const std::string_view mnemonic = takeMnemonic(rest);
    if (mnemonic.empty()) return errors::kSyntaxError;
    header.node = findChild(commonNode(), mnemonic);
    if (header.node == nullptr) return errors::kUndefinedHeader;
  } else {
    const bool fromRoot = rest.front() == ':';
    if (fromRoot) rest.remove_prefix(1);
    // A copy, so that a second lookup can start at the header's first mnemonic again.
    std::string_view attempt = rest;
    std::optional<ErrorCode> error = followHeader(attempt, fromRoot ? &rootNode() : &path, header);
    // A header not found below the current path is looked up from the root as well: scripts
    // write "VOLT:OFFS 0.5;OUTP ON", which the strict compound rule would refuse.
    if (error == errors::kUndefinedHeader && !fromRoot && &path != &rootNode()) {
      attempt = rest;
      error = followHeader(attempt, &rootNode(), header);
    }
    if (error) return *error;
    rest = attempt;
  }
  if (!rest.empty() && rest.front() == '?') {
    header.query = true;
    rest.remove_prefix(1);
  }
  // Refuses "FREQ?MAX", where no space sets the parameter apart.
  if (!atUnitEnd(rest) && !isSpace(rest.front())) return errors::kInvalidSeparator;
  return header;
}

std::variant<std::vector<Value>, ErrorCode> readValues(std::string_view& rest,
                                                       const Params& params) {
  std::vector<Value> values;
  skipSpaces(rest);
  while (!atUnitEnd(rest)) {
    // Checked before types is indexed, which keeps the index below params.allowed.
    if (values.size() >= params.allowed) return errors::kParameterNotAllowed;
    // An empty parameter: ",1" or "1,,2".
    if (rest.front() == ',') return errors::kMissingParameter;
    auto value = readValue(rest, params.types[values.size()]);
    if (const auto* error = std::get_if<ErrorCode>(&value)) return *error;
    values.push_back(std::move(std::get<Value>(value)));
    skipSpaces(rest);
    if (atUnitEnd(rest)) break;
    if (rest.front() != ',') return errors::kInvalidSeparator;
    rest.remove_prefix(1);
    skipSpaces(rest);
    // A trailing comma: "FREQ 1," has no room for another value and gives -108, "APPL:SIN 1," has
    // room and gives -109.
    if (atUnitEnd(rest))
      return values.size() >= params.allowed ? errors::kParameterNotAllowed
                                             : errors::kMissingParameter;
  }
  if (values.size() < params.required) return errors::kMissingParameter;
  return values;
}

}  // namespace

Message parseMessage(std::string_view line) {
  Message message;
  const Node* path = &rootNode();
  std::string_view rest = line;
  for (;;) {
    skipSpaces(rest);
    if (rest.empty()) break;
    if (rest.front() == ';') {
      rest.remove_prefix(1);
      continue;
    }
    const auto headerRead = readHeader(rest, *path);
    if (const auto* error = std::get_if<ErrorCode>(&headerRead)) {
      message.error = error->entry();
      break;
    }
    const Header& header = std::get<Header>(headerRead);
    // A node may lack either form: "*IDN" without its question mark ends in -113.
    const std::optional<Form>& form = header.query ? header.node->query : header.node->set;
    if (!form) {
      message.error = errors::kUndefinedHeader.entry();
      break;
    }
    auto valuesRead = readValues(rest, form->params);
    if (const auto* error = std::get_if<ErrorCode>(&valuesRead)) {
      message.error = error->entry();
      break;
    }
    message.units.push_back(
        {form->command, header.query, std::move(std::get<std::vector<Value>>(valuesRead))});
    // After "FREQ:STAR 100" the path is FREQuency, so ";STOP 200" is found there, even with a
    // "*CLS" between them.
    if (header.parent != nullptr) path = header.parent;
  }
  return message;
}

}  // namespace fgx01::scpi
