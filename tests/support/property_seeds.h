#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace fgx01 {

// A number the property tests take from the environment (FGX01_PROPERTY_SEED,
// FGX01_PROPERTY_SEQUENCES), so that a failing seed can be replayed alone or more seeds run:
// fallback when the variable is unset or empty, nothing when it is not a whole number.
inline std::optional<std::uint64_t> environmentNumber(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long number = std::strtoull(value, &end, 10);
  if (*end != '\0') return std::nullopt;
  return number;
}

}  // namespace fgx01
