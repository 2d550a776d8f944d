/*
 * Keeps one response and a read position in it; an empty message still counts as pending until a
 * read takes it.
 */
#include "vxi11/vxi11_output_buffer.h"

#include <algorithm>
#include <utility>

namespace fgx01 {

bool Vxi11OutputBuffer::put(std::string message) {
  const bool replaced = pending_;
  message_ = std::move(message);
  position_ = 0;
  pending_ = true;
  return replaced;
}

Vxi11Read Vxi11OutputBuffer::take(std::size_t maxSize) {
  if (!pending_) return {Vxi11Error::ioTimeout, {}, 0};
  const std::size_t size = std::min(maxSize, message_.size() - position_);
  Vxi11Read read{Vxi11Error::none, message_.substr(position_, size), 0};
  position_ += size;
  // Both bits can be set: 10 bytes read 5 at a time give REQCNT, then REQCNT with END.
  if (size == maxSize) read.reason |= kVxi11ReasonRequestCount;
  if (position_ == message_.size()) {
    read.reason |= kVxi11ReasonEnd;
    clear();
  }
  return read;
}

void Vxi11OutputBuffer::clear() {
  message_.clear();
  position_ = 0;
  pending_ = false;
}

}  // namespace fgx01
