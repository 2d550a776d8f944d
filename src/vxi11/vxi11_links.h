#pragma once

#include <map>
#include <string_view>

#include "vxi11/vxi11_device.h"

namespace fgx01 {

// The links the clients of one server opened, each with the connection it was opened over: a
// link answers only on that connection, so that one client cannot read another's responses, and
// goes when the connection does.
class Vxi11Links {
 public:
  // The connection's identity (its transport, for the server).
  using Connection = const void*;
  struct Opened {
    Vxi11Error error = Vxi11Error::none;
    Vxi11Device::Link link = 0;
  };

  explicit Vxi11Links(Vxi11Device& device) : device_(device) {}
  Vxi11Links(const Vxi11Links&) = delete;
  Vxi11Links& operator=(const Vxi11Links&) = delete;

  // A link to the one device, whose name is inst0; other names are not accessible.
  Opened open(Connection connection, std::string_view deviceName);
  // Whether the link is open and was opened over the connection.
  bool owns(Connection connection, Vxi11Device::Link link) const;
  Vxi11Error close(Connection connection, Vxi11Device::Link link);
  void closeConnection(Connection connection);
  void closeAll();
  Vxi11Device& device() { return device_; }

 private:
  Vxi11Device& device_;
  std::map<Vxi11Device::Link, Connection> links_;
  Vxi11Device::Link next_ = 1;
};

}  // namespace fgx01
