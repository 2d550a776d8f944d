#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace fgx01 {

// Accepts the clients of a listening socket on a thread of its own and, for a client on
// loopback, looks up at once which user owns the client's end, while the client still holds it.
// A client that sends one command and closes (`lxi scpi -r`, `nc`) leaves behind, within
// microseconds, only a time-wait entry that names no user; looked up later from the event loop,
// it could never be told from another user's.
class ClientAcceptor {
 public:
  struct Client {
    int descriptor = -1;
    bool loopback = false;
    std::optional<unsigned> owner;  // the owner of a loopback client's end, when found
  };

  // Watches `listening` (a non-blocking listening socket it does not own); calls `arrived` on
  // its own thread whenever clients wait to be taken.
  ClientAcceptor(int listening, std::function<void()> arrived);
  // Stops the thread and closes the clients not taken.
  ~ClientAcceptor();
  ClientAcceptor(const ClientAcceptor&) = delete;
  ClientAcceptor& operator=(const ClientAcceptor&) = delete;

  // The clients accepted since the last call; the caller owns their descriptors.
  std::vector<Client> take();

 private:
  void run();
  Client identify(int descriptor) const;

  int listening_;
  std::function<void()> arrived_;
  int stopEvent_;
  std::mutex mutex_;
  std::vector<Client> waiting_;
  std::thread thread_;
};

}  // namespace fgx01
