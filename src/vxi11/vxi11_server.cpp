/*
 * Serves the VXI-11 core channel over TCP on a thread of its own. start opens the listening socket
 * and an event descriptor, then runs serve, which polls both together with the accepted
 * connections and passes the ready ones to answerCalls. Links and transports belong to the serving
 * thread; the list of connection sockets is shared with stop under a mutex. stop wakes the thread,
 * shuts the connections and joins before it closes the descriptors that serve polls.
 */
#include "vxi11/vxi11_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/pmap_clnt.h>
#include <rpc/rpc.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "core/system_error_text.h"
#include "vxi11/vxi11_links.h"
#include "vxi11/vxi11_procedures.h"
#include "vxi11/vxi11_requests.h"

namespace fgx01 {
namespace {

// The core channel's RPC program and version.
constexpr unsigned long kCoreProgram = 0x0607AF;
constexpr unsigned long kCoreVersion = 1;

Failure socketFailure(const std::string& what, const std::string& address, std::uint16_t port,
                      int error) {
  return {"VXI-11 on " + address + " port " + std::to_string(port) + ": " + what + ": " +
          systemErrorText(error)};
}

// A socket listening on the numeric address and port.
Result<int> listeningSocket(const std::string& address, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); error != 0) {
    return Failure{"VXI-11 on " + address + ": not a numeric address (" + gai_strerror(error) +
                   ")"};
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, freeaddrinfo);
  const int listener = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return socketFailure("cannot make a socket", address, port, errno);
  const int on = 1;
  // Lets a restart bind the port while connections of the last run are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(listener, found->ai_addr, found->ai_addrlen) != 0 || listen(listener, SOMAXCONN) != 0) {
    // close may change errno, so the reason is kept first.
    const int error = errno;
    close(listener);
    return socketFailure("cannot listen there", address, port, error);
  }
  return listener;
}

// Asks the socket itself for its port, since binding to port 0 lets the system choose one; the
// address holds it in network byte order.
std::uint16_t portOf(int listener) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

}  // namespace

Vxi11Server::~Vxi11Server() {
  stop();
}

Result<std::uint16_t> Vxi11Server::start(const std::string& address, std::uint16_t port) {
  stop();
  const auto listener = listeningSocket(address, port);
  if (!listener) return Failure{listener.reason()};
  const int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    const int error = errno;
    close(*listener);
    return socketFailure("no event descriptor", address, port, error);
  }
  // The thread reads these descriptors, so they are set before it starts.
  listener_ = *listener;
  wake_ = wake;
  port_ = portOf(listener_);
  thread_ = std::thread([this] { serve(); });
  return port_;
}

Result<void> Vxi11Server::registerWithRpcbind() {
  if (!running()) return Failure{"VXI-11 is not serving, so there is no port to register"};
  // An entry left by an earlier run that ended without taking it back would refuse this one.
  pmap_unset(kCoreProgram, kCoreVersion);
  if (!pmap_set(kCoreProgram, kCoreVersion, IPPROTO_TCP, port_)) {
    return Failure{"rpcbind did not take the VXI-11 port " + std::to_string(port_) +
                   " (is the rpcbind package installed and its service running?)"};
  }
  registered_ = true;
  return {};
}

void Vxi11Server::stop() {
  if (!running()) return;
  const std::uint64_t one = 1;
  // Ends the poll in serve. It is written before the shutdowns so that a connection added to the
  // list after them is not served: the next poll sees the wake first.
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
  {
    // A call cut off in the middle of its record would hold the thread in TI-RPC's read for half
    // a minute: shutting the connections ends that read at once.
    const std::lock_guard lock(connectionsMutex_);
    for (const int connection : connections_) shutdown(connection, SHUT_RDWR);
  }
  // Joined without the mutex held, because serve takes it in forget as it drops its connections.
  thread_.join();
  if (registered_) pmap_unset(kCoreProgram, kCoreVersion);
  registered_ = false;
  close(listener_);
  close(wake_);
  listener_ = -1;
  wake_ = -1;
  port_ = 0;
}

void Vxi11Server::watch(int connection) {
  const std::lock_guard lock(connectionsMutex_);
  connections_.push_back(connection);
}

void Vxi11Server::forget(int connection) {
  const std::lock_guard lock(connectionsMutex_);
  connections_.erase(std::remove(connections_.begin(), connections_.end(), connection),
                     connections_.end());
}

void Vxi11Server::serve() {
  Vxi11Links links(device_);
  serveLinksOnThisThread(&links);
  // The connections by their sockets; TI-RPC's transport on each owns the socket and closes it
  // when it is destroyed.
  std::map<int, SVCXPRT*> transports;
  // The order matters: the links go while the transport that identifies them still exists, and the
  // socket leaves the shared list before SVC_DESTROY closes it, so stop cannot shut down a
  // descriptor number that has been given out again.
  const auto drop = [&](int socket) {
    SVCXPRT* transport = transports.at(socket);
    links.closeConnection(transport);
    forget(socket);
    transports.erase(socket);
    SVC_DESTROY(transport);
  };
  std::vector<pollfd> polled;
  for (;;) {
    // Rebuilt each round, as connections come and go. Entries 0 and 1 are fixed, so the
    // connections start at 2.
    polled.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
    for (const auto& [socket, transport] : transports) polled.push_back({socket, POLLIN, 0});
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polled[0].revents != 0) break;
    for (auto it = polled.begin() + 2; it != polled.end(); ++it) {
      // drop changes transports but not polled, so the loop's iterator stays valid.
      if (it->revents != 0 && !answerCalls(transports.at(it->fd))) drop(it->fd);
    }
    // Accepting comes after the loop, so a socket number that drop freed and the system gives out
    // again is not mistaken for its old entry in polled.
    if ((polled[1].revents & POLLIN) != 0) {
      const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (descriptor < 0) continue;
      // A call and its answer are one small record each: sent at once, not held back.
      const int on = 1;
      setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // Zero sizes choose TI-RPC's default buffers.
      SVCXPRT* transport = svc_fd_create(descriptor, 0, 0);
      if (transport == nullptr) {
        close(descriptor);
        continue;
      }
      transports.emplace(descriptor, transport);
      watch(descriptor);
    }
  }
  while (!transports.empty()) drop(transports.begin()->first);
  links.closeAll();
  // links is local to this function, so the thread's pointer to it is cleared before it goes.
  serveLinksOnThisThread(nullptr);
}

}  // namespace fgx01
