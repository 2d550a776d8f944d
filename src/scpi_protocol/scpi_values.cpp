/*
 * Turns the front of a command's parameter text into a typed value in two steps. readValue first
 * has readElement pick a reader by the first character and split the text into an Element, with no
 * regard to the type the command expects. valueOf then checks that Element against the Param and
 * converts it: numbers go through suffixExponent and numberOf, words through the name tables.
 * Either step can end in an ErrorCode instead of a value. Ranges such as a generator's highest
 * frequency play no part here.
 */
#include "scpi_protocol/scpi_values.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "scpi_protocol/scpi_characters.h"

namespace fgx01::scpi {

namespace {

// Exponents are read up to this size; beyond it every number is out of range anyway, or zero.
constexpr long long kExponentLimit = 1'000'000'000;
// Longer than any suffix the commands take ("MAVPP"): a longer one is invalid without a copy.
constexpr std::size_t kLongestSuffix = 8;

// One data element as it was typed.
struct Element {
  enum class Kind { Number, Characters, String };
  Kind kind = Kind::Number;
  // Number: the unsigned mantissa ("2.5", ".5", "1."), its sign, the exponent after "E" and the
  // letters that followed, maybe after white space. Characters: the word. String: the text.
  std::string_view mantissa;
  bool negative = false;
  long long exponent = 0;
  // A view into the caller's text, like mantissa and characters, so an Element must not outlive
  // that text.
  std::string_view suffix;
  std::string_view characters;
  // A string of its own rather than a view, because doubled quotes are collapsed while reading.
  std::string text;
};

using ElementRead = std::variant<Element, ErrorCode>;

bool endsElement(char c) {
  return isSpace(c) || c == ',' || c == ';';
}

// Expects at least one character in rest. Each error return comes before rest is shortened, so a
// malformed number leaves rest as it was.
ElementRead readNumber(std::string_view& rest) {
  Element element;
  std::size_t i = 0;
  if (rest[i] == '+' || rest[i] == '-') {
    element.negative = rest[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < rest.size() && isDigit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && isDigit(rest[i])) ++i, ++digits;
  }
  // Catches a lone sign or point: "+", "." and "-." have no digit on either side. One side is
  // enough, so ".5" and "1." pass.
  if (digits == 0) return errors::kNumericDataError;
  element.mantissa = rest.substr(start, i - start);

  // "E" starts an exponent only before a digit or a sign: "1EXHZ" is a number with a suffix.
  if (i < rest.size() && toUpper(rest[i]) == 'E') {
    std::size_t j = i + 1;
    const bool hasSign = j < rest.size() && (rest[j] == '+' || rest[j] == '-');
    const bool negativeExponent = hasSign && rest[j] == '-';
    if (hasSign) ++j;
    if (j < rest.size() && isDigit(rest[j])) {
      while (j < rest.size() && isDigit(rest[j])) {
        // The test comes before the multiplication, so the largest result is 999,999,999 * 10 + 9
        // = 9,999,999,999, which a long long holds. Further digits are still skipped, only not
        // counted.
        if (element.exponent < kExponentLimit) {
          element.exponent = element.exponent * 10 + (rest[j] - '0');
        }
        ++j;
      }
      if (negativeExponent) element.exponent = -element.exponent;
      i = j;
    } else if (hasSign) {
      // "1E+" without a digit is an error, while "1E" without a sign falls through and has its "E"
      // read as a suffix.
      return errors::kNumericDataError;
    }
  }
  if (i < rest.size() && !isLetter(rest[i]) && !endsElement(rest[i])) {
    return errors::kInvalidCharacterInNumber;
  }

  // Looks past white space without consuming it. Only when a letter follows does i move there, so
  // "5 KHZ" is taken whole, while "5 ,6" leaves " ,6" in rest for the caller.
  std::size_t suffixStart = i;
  while (suffixStart < rest.size() && isSpace(rest[suffixStart])) ++suffixStart;
  if (suffixStart < rest.size() && isLetter(rest[suffixStart])) {
    i = suffixStart;
    while (i < rest.size() && isLetter(rest[i])) ++i;
    element.suffix = rest.substr(suffixStart, i - suffixStart);
  }
  rest.remove_prefix(i);
  return element;
}

// Reads up to the matching quote of the same kind; the other kind is ordinary text inside. With
// 'it''s' the first pass appends "it", sees the doubled quote, appends one quote and goes on at
// the "s", giving it's. A string without a closing quote is an error and leaves rest as it was.
ElementRead readString(std::string_view& rest) {
  const char quote = rest.front();
  Element element;
  element.kind = Element::Kind::String;
  std::size_t i = 1;
  for (;;) {
    const std::size_t end = rest.find(quote, i);
    if (end == std::string_view::npos) return errors::kStringDataError;
    element.text.append(rest.substr(i, end - i));
    // A doubled quote stands for one quote character.
    if (end + 1 < rest.size() && rest[end + 1] == quote) {
      element.text += quote;
      i = end + 2;
      continue;
    }
    rest.remove_prefix(end + 1);
    return element;
  }
}

// The first character alone decides the kind, so rest must not be empty.
ElementRead readElement(std::string_view& rest) {
  const char first = rest.front();
  if (first == '"' || first == '\'') return readString(rest);
  if (isDigit(first) || first == '+' || first == '-' || first == '.') return readNumber(rest);
  if (isLetter(first)) {
    Element element;
    element.kind = Element::Kind::Characters;
    element.characters = takeMnemonic(rest);
    return element;
  }
  // Block data and non-decimal numbers ("#H1F"): data types no command here takes.
  if (first == '#') return errors::kDataTypeError;
  return errors::kSyntaxError;
}

struct Multiplier {
  std::string_view name;
  int exponent;
};

// Names are in upper case and compared with the whole prefix, so "M" and "MA" cannot be confused
// and the order of the entries does not matter.
constexpr Multiplier kMultipliers[] = {{"EX", 18}, {"PE", 15}, {"T", 12},  {"G", 9},
                                       {"MA", 6},  {"K", 3},   {"M", -3},  {"U", -6},
                                       {"N", -9},  {"P", -12}, {"F", -15}, {"A", -18}};

constexpr std::string_view kHertz[] = {"HZ"};
constexpr std::string_view kVolts[] = {"V"};
constexpr std::string_view kVoltsPeakToPeak[] = {"VPP", "V"};
constexpr std::string_view kSeconds[] = {"S"};
constexpr std::string_view kPercent[] = {"PCT"};

// Types without a unit get an empty span. suffixExponent then finds no match, which makes a suffix
// on an Integer or Boolean invalid.
std::span<const std::string_view> unitsOf(Param param) {
  switch (param) {
    case Param::Frequency:
      return kHertz;
    case Param::Amplitude:
      return kVoltsPeakToPeak;
    case Param::Offset:
      return kVolts;
    case Param::Time:
      return kSeconds;
    case Param::Percent:
      return kPercent;
    default:
      return {};
  }
}

// The decimal exponent a suffix stands for, or nullopt when the parameter does not take it. No
// suffix stands for the base unit.
std::optional<int> suffixExponent(std::string_view suffix, Param param) {
  if (suffix.empty()) return 0;
  if (suffix.size() > kLongestSuffix) return std::nullopt;
  // An upper-case copy, since the units and multipliers are compared exactly. The result for "khz"
  // on a Frequency is found by cutting "HZ" off the end and looking up the remaining "K", which
  // gives 3.
  std::string upper(suffix);
  for (char& c : upper) c = toUpper(c);
  const std::string_view text(upper);
  for (const std::string_view unit : unitsOf(param)) {
    if (!text.ends_with(unit)) continue;
    const std::string_view prefix = text.substr(0, text.size() - unit.size());
    if (prefix.empty()) return 0;
    // "MHZ" is megahertz, as instruments read it; "M" is milli everywhere else.
    if (prefix == "M" && unit == "HZ") return 6;
    for (const Multiplier& multiplier : kMultipliers) {
      if (prefix == multiplier.name) return multiplier.exponent;
    }
  }
  return std::nullopt;
}

// The number an element stands for, its suffix taken into account, in double: nullopt when it
// does not fit in a double.
std::optional<double> numberOf(const Element& element, int multiplierExponent) {
  std::string text(element.mantissa);
  // The multiplier is added to the typed exponent and the sum is written as text, so the number is
  // rounded once, by from_chars, and not again by a multiplication. "2.5E3KHZ" becomes "2.5e6".
  // The sum has at most 11 digits and a sign, so the buffer is large enough and the result of
  // to_chars needs no check.
  char exponent[24] = {'e'};
  const auto written = std::to_chars(exponent + 1, exponent + sizeof exponent,
                                     element.exponent + multiplierExponent);
  text.append(exponent, written.ptr);
  double value = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
  if (read.ec != std::errc()) return std::nullopt;
  // The sign is applied last because from_chars does not accept a leading "+", so readNumber keeps
  // it apart from the mantissa.
  return element.negative ? -value : value;
}

struct Choice {
  std::string_view name;
  Value::Kind kind;
};

constexpr Choice kNumericWords[] = {
    {"MINimum", Value::Kind::Minimum},
    {"MAXimum", Value::Kind::Maximum},
    {"DEFault", Value::Kind::Default},
};
// As kNumericWords but without DEFault, which a Limit parameter therefore refuses.
constexpr Choice kLimitWords[] = {
    {"MINimum", Value::Kind::Minimum},
    {"MAXimum", Value::Kind::Maximum},
};
constexpr std::string_view kWaveforms[] = {"SINusoid", "SQUare", "TRIangle", "USER",
                                           "RAMP",     "PULSe",  "NOISe",    "DC"};
constexpr std::string_view kSpacings[] = {"LINear", "LOGarithmic"};

std::optional<Value::Kind> choose(std::span<const Choice> choices, std::string_view word) {
  for (const Choice& choice : choices) {
    if (matchesName(choice.name, word)) return choice.kind;
  }
  return std::nullopt;
}

// Tells two failures apart: a suffix the type does not take, and a number a double cannot hold.
std::variant<Value, ErrorCode> numberValue(const Element& element, Param param) {
  const auto exponent = suffixExponent(element.suffix, param);
  if (!exponent) return errors::kInvalidSuffix;
  const auto number = numberOf(element, *exponent);
  if (!number) return errors::kNumericDataError;
  return Value::ofNumber(*number);
}

Value upperCaseWord(std::string_view word) {
  std::string text(word);
  for (char& c : text) c = toUpper(c);
  return Value::ofWord(std::move(text));
}

// Returns the table's name in upper case rather than the typed word, so every accepted spelling of
// "SINusoid" gives "SINUSOID" and later code has one form to compare.
std::variant<Value, ErrorCode> wordValue(const Element& element,
                                         std::span<const std::string_view> names) {
  for (const std::string_view name : names) {
    if (matchesName(name, element.characters)) return upperCaseWord(name);
  }
  return errors::kInvalidCharacterData;
}

// Expects a Number or Characters element; valueOf turns strings away before the call.
std::variant<Value, ErrorCode> booleanValue(const Element& element) {
  if (element.kind == Element::Kind::Number) {
    auto read = numberValue(element, Param::Boolean);
    // A number counts as true when its size is at least one half: 0.4 is false, 0.5 and -1 are
    // true. An error from numberValue passes through unchanged.
    if (auto* value = std::get_if<Value>(&read)) {
      *value = Value::ofBoolean(std::fabs(value->number) >= 0.5);
    }
    return read;
  }
  if (equalsIgnoringCase(element.characters, "ON")) {
    return Value::ofBoolean(true);
  }
  if (equalsIgnoringCase(element.characters, "OFF")) {
    return Value::ofBoolean(false);
  }
  return errors::kInvalidCharacterData;
}

std::variant<Value, ErrorCode> valueOf(const Element& element, Param param) {
  const bool number = element.kind == Element::Kind::Number;
  const bool characters = element.kind == Element::Kind::Characters;
  switch (param) {
    case Param::Integer:
      if (!number) return errors::kDataTypeError;
      return numberValue(element, param);
    case Param::Frequency:
    case Param::Amplitude:
    case Param::Offset:
    case Param::Time:
    case Param::Percent:
      if (number) return numberValue(element, param);
      if (characters) {
        if (const auto kind = choose(kNumericWords, element.characters)) return Value::of(*kind);
      }
      // Reached by strings and also by words other than MIN, MAX and DEF. Limit, Boolean, Waveform
      // and Spacing report an unknown word as invalid character data instead.
      return errors::kDataTypeError;
    case Param::Limit:
      if (!characters) return errors::kDataTypeError;
      if (const auto kind = choose(kLimitWords, element.characters)) return Value::of(*kind);
      return errors::kInvalidCharacterData;
    case Param::Boolean:
      if (!number && !characters) return errors::kDataTypeError;
      return booleanValue(element);
    case Param::Waveform:
      if (!characters) return errors::kDataTypeError;
      return wordValue(element, kWaveforms);
    case Param::Spacing:
      if (!characters) return errors::kDataTypeError;
      return wordValue(element, kSpacings);
    case Param::Word:
      if (!characters) return errors::kDataTypeError;
      // No table is consulted: the word is passed on in upper case for the code behind it to
      // judge.
      return upperCaseWord(element.characters);
    case Param::Text:
      if (element.kind != Element::Kind::String) return errors::kDataTypeError;
      return Value::ofText(element.text);
    case Param::Any:
      return Value::ofText(characters ? std::string(element.characters)
                           : number   ? std::string(element.mantissa)
                                      : element.text);
  }
  // The switch names every Param, so this is reached only by a value outside the enumeration.
  return errors::kDataTypeError;
}

}  // namespace

// An element that reads well but has the wrong type is an error after reading: for a number or
// string, rest has by then moved past it.
std::variant<Value, ErrorCode> readValue(std::string_view& rest, Param param) {
  const ElementRead element = readElement(rest);
  if (const auto* error = std::get_if<ErrorCode>(&element)) return *error;
  return valueOf(std::get<Element>(element), param);
}

}  // namespace fgx01::scpi
