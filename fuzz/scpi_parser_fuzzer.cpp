// Any bytes as one SCPI program message, up to the 64 KiB a connection hands over. Besides
// crashes, leaks and undefined behaviour: no more units than ';' allow, no more values than a
// command takes, every number finite and read back unchanged from its NR3 response form, every
// error a command error whose text a response can carry, and the error queue's answer for it
// well formed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scpi_protocol/scpi_numbers.h"
#include "scpi_protocol/scpi_parser.h"
#include "scpi_protocol/scpi_status.h"

using namespace fgx01::scpi;

namespace {

constexpr std::size_t kLineLimit = 64 * 1024;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "scpi_parser_fuzzer: %s\n", what);
  std::abort();
}

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void checkValue(const Value& value, std::size_t lineSize) {
  switch (value.kind) {
    case Value::Kind::Number: {
      require(std::isfinite(value.number), "a number is not finite");
      const Message back = parseMessage("FREQ " + nr3(value.number, 16));
      require(!back.error && back.units.size() == 1 && back.units[0].values.size() == 1,
              "the NR3 form of a number does not parse");
      require(back.units[0].values[0].number == value.number,
              "the NR3 form of a number reads back as another number");
      break;
    }
    case Value::Kind::Word:
      require(
          !value.text.empty() && std::all_of(value.text.begin(), value.text.end(), isWordCharacter),
          "a word is empty or not upper case");
      break;
    case Value::Kind::Text:
      require(value.text.size() <= lineSize, "a string is longer than the line");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), std::min(size, kLineLimit));
  const Message message = parseMessage(line);

  const auto separators = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
  require(message.units.size() <= separators + 1, "more units than separators allow");
  for (const Unit& unit : message.units) {
    require(unit.values.size() <= 3, "more than three values");
    for (const Value& value : unit.values) checkValue(value, line.size());
  }

  if (message.error) {
    const Error& error = *message.error;
    require(error.code <= -100 && error.code >= -199, "not a command error");
    require(!error.text.empty() && error.text.find_first_of(",\"") == std::string::npos,
            "an error text a response cannot carry");
    Status status;
    status.pushError(error);
    require(status.stb() == Status::kErrorQueueNotEmpty, "status byte after an error");
    require(status.nextError() == nr1(error.code) + ",\"" + error.text + "\"",
            "the error queue's answer");
    require(status.readEsr() == Status::kCommandError, "event bit of a command error");
  }
  return 0;
}
