#pragma once

#include <cstddef>
#include <string>

#include "vxi11/vxi11_device.h"

namespace fgx01 {

// One link's response message, handed out in reads of the size its client asks for: each read
// says REQCNT when it filled the request and END when the message is finished.
class Vxi11OutputBuffer {
 public:
  // A new response; true when it replaced one that had not been read to its end.
  bool put(std::string message);
  // The next part of the response, at most maxSize bytes. With no response pending the read
  // answers an I/O timeout at once: the device answers each message as it arrives, so waiting
  // would bring nothing.
  Vxi11Read take(std::size_t maxSize);
  bool pending() const { return pending_; }
  void clear();

 private:
  std::string message_;
  std::size_t position_ = 0;
  bool pending_ = false;
};

}  // namespace fgx01
