#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vxi11/vxi11_device.h"
#include "vxi11/vxi11_output_buffer.h"

// A device that notes every call it gets, as text ("open 1", "write 1 *IDN? end", "read 1 4",
// "stb 1", "clear 1", "close 1"), and answers each whole message of a link with "re:" and the
// message, on that link only.
class RecordingDevice : public fgx01::Vxi11Device {
 public:
  fgx01::Vxi11Error openLink(Link link) override;
  fgx01::Vxi11Error write(Link link, std::string_view bytes, bool end) override;
  fgx01::Vxi11Read read(Link link, std::size_t maxSize) override;
  std::uint8_t statusByte(Link link) override;
  void clear(Link link) override;
  void closeLink(Link link) override;

  std::vector<std::string> calls() const;
  // Waits up to two seconds for a call to be noted; whether it was.
  bool waitForCall(const std::string& call) const;
  std::vector<Link> openLinks() const;

  // What the next openLink answers.
  fgx01::Vxi11Error openAnswer = fgx01::Vxi11Error::none;
  std::uint8_t statusAnswer = 0;

 private:
  struct LinkState {
    std::string input;
    fgx01::Vxi11OutputBuffer output;
  };
  void note(std::string call);

  mutable std::mutex mutex_;
  mutable std::condition_variable noted_;
  std::vector<std::string> calls_;
  std::map<Link, LinkState> links_;
};
