#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "vxi11/vxi11_device.h"

namespace fgx01 {

// A VXI-11 core channel on a TCP socket of its own: clients open links to the device "inst0",
// write program messages to it, read its responses and status byte and clear it; the rest of the
// channel's procedures answer "operation not supported". It serves on a thread of its own, which
// makes every call of the device; a client whose connection closes has its links closed.
class Vxi11Server {
 public:
  explicit Vxi11Server(Vxi11Device& device) : device_(device) {}
  ~Vxi11Server();
  Vxi11Server(const Vxi11Server&) = delete;
  Vxi11Server& operator=(const Vxi11Server&) = delete;

  // Listens on the numeric address (IPv4 or IPv6) and port, a free one for port 0, and starts
  // serving; the port it listens on.
  Result<std::uint16_t> start(const std::string& address, std::uint16_t port);
  // Tells the system's rpcbind the channel's port, so that clients that ask for it (VISA's
  // TCPIP::host::INSTR) find it; stop() takes the entry back. Fails with the reason when rpcbind
  // is not running.
  Result<void> registerWithRpcbind();
  // Ends the thread, closes every link and connection and the socket. Safe to call again.
  void stop();
  bool running() const { return thread_.joinable(); }
  std::uint16_t port() const { return port_; }

 private:
  void serve();
  void watch(int connection);
  void forget(int connection);

  Vxi11Device& device_;
  int listener_ = -1;
  int wake_ = -1;
  std::uint16_t port_ = 0;
  bool registered_ = false;
  std::thread thread_;
  // The sockets of the open connections, for stop() to shut down under a call that waits for the
  // rest of its record; the serving thread takes a socket out before it closes it.
  std::mutex connectionsMutex_;
  std::vector<int> connections_;
};

}  // namespace fgx01
