/*
 * Accepts connections on a worker thread and hands them to the owner's thread through a list
 * guarded by a mutex. The worker sleeps in poll on the listening socket and an eventfd, identifies
 * what it accepts, queues it and calls arrived_. The owner then collects the queue with take().
 */
#include "scpi/client_acceptor.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "scpi_protocol/peer_address.h"
#include "scpi_protocol/socket_owner.h"

namespace fgx01 {

// thread_ is declared last and so built last: run() starts with the members it reads already in
// place.
ClientAcceptor::ClientAcceptor(int listening, std::function<void()> arrived)
    : listening_(listening),
      arrived_(std::move(arrived)),
      stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      thread_([this] { run(); }) {}

ClientAcceptor::~ClientAcceptor() {
  const std::uint64_t one = 1;
  static_cast<void>(::write(stopEvent_, &one, sizeof one));
  // The write above wakes the poll; only after the join may the eventfd be closed and waiting_ be
  // read without the lock.
  thread_.join();
  ::close(stopEvent_);
  for (const Client& client : waiting_) ::close(client.descriptor);
}

std::vector<ClientAcceptor::Client> ClientAcceptor::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(waiting_, {});
}

void ClientAcceptor::run() {
  for (;;) {
    pollfd watch[2] = {{listening_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    if (::poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watch[1].revents != 0) return;
    bool any = false;
    for (;;) {
      const int descriptor = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (descriptor < 0) break;
      // Looked up before the lock is taken, so a slow lookup does not hold up take().
      const Client client = identify(descriptor);
      const std::lock_guard lock(mutex_);
      waiting_.push_back(client);
      any = true;
    }
    // Called once per drained backlog and with the mutex free, so arrived_ may itself call take().
    if (any) arrived_();
  }
}

ClientAcceptor::Client ClientAcceptor::identify(int descriptor) const {
  Client client;
  client.descriptor = descriptor;
  const std::optional<PeerAddress> peer = peerAddressOf(descriptor);
  client.loopback = peer && peer->loopback;
  if (!client.loopback) return client;
  if (const std::optional<TcpConnection> connection = tcpConnectionOf(descriptor)) {
    client.owner = tcpClientOwner(*connection);
  }
  return client;
}

}  // namespace fgx01
