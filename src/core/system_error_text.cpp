#include "core/system_error_text.h"

#include <system_error>

namespace fgx01 {

std::string systemErrorText(int error) {
  // The category's message is safe to ask from any thread, unlike strerror.
  return std::generic_category().message(error);
}

}  // namespace fgx01
