#pragma once

#include <string>
#include <utility>

#include "core/result.h"

namespace fgx01 {

// For tests that look at a failure's text after the value: result's value, or a value-initialised
// T (nullptr for a pointer) with the failure's reason in reason.
template <typename T>
T valueOr(Result<T> result, std::string& reason) {
  if (!result) {
    reason = result.reason();
    return T();
  }
  return std::move(*result);
}

}  // namespace fgx01
