#include "scpi/scpi_server.h"

#include <unistd.h>

#include <QTcpSocket>
#include <algorithm>

#include "core/diagnostics.h"
#include "scpi/scpi_connection.h"
#include "scpi/socket_owner.h"

namespace fgx01 {

ScpiServer::ScpiServer(ScpiInstrument& instrument, HidLink& link, QObject* parent)
    : QObject(parent), instrument_(instrument), link_(link) {
  server_.setMaxPendingConnections(kMaxClients);
  connect(&server_, &QTcpServer::newConnection, this, &ScpiServer::acceptClients);
}

ScpiServer::~ScpiServer() = default;

Result<quint16> ScpiServer::listen(const QHostAddress& address, quint16 port) {
  close();
  if (!server_.listen(address, port)) {
    return Failure{address.toString().toStdString() + ":" + std::to_string(port) + ": " +
                   server_.errorString().toStdString()};
  }
  return server_.serverPort();
}

void ScpiServer::close() {
  server_.close();
  // Not under a message that is running: the connections go once it has finished.
  if (running_) {
    closeRequested_ = true;
    return;
  }
  connections_.clear();
}

void ScpiServer::acceptClients() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Closed connections are removed between messages only, never under a running one.
    const auto open = std::count_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return !c->closed(); });
    if (open >= kMaxClients || !mayConnect(*socket)) {
      socket->disconnectFromHost();
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      continue;
    }
    auto connection = std::make_unique<ScpiConnection>(socket, instrument_, link_);
    connect(connection.get(), &ScpiConnection::inputReady, this, &ScpiServer::runPendingInput,
            Qt::QueuedConnection);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
      // Not at once: the connection may be in the middle of a message.
      QMetaObject::invokeMethod(this, &ScpiServer::runPendingInput, Qt::QueuedConnection);
    });
    connections_.push_back(std::move(connection));
  }
}

// On loopback, only programs of this user may drive the generator, as with the remote-control
// blocks in the user's own folder: a loopback port is open to every user of the machine.
bool ScpiServer::mayConnect(const QTcpSocket& socket) const {
  if (!socket.peerAddress().isLoopback()) return true;
  const std::optional<unsigned> owner = tcpClientOwner(socket.peerPort(), server_.serverPort());
  if (owner == ::geteuid()) return true;
  reportFailure(
      DiagnosticArea::Remote,
      "refused an SCPI connection from port " + std::to_string(socket.peerPort()) +
          (owner ? " of user " + std::to_string(*owner) : std::string(" of no known user")) +
          ": only the user running the program may drive the generator");
  return false;
}

void ScpiServer::runPendingInput() {
  // The engine lets the event loop run in the middle of an apply; input that comes then waits
  // until the message being run has finished.
  if (running_) return;
  running_ = true;
  bool ranAny = true;
  while (ranAny) {
    ranAny = false;
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      if (connections_[i]->runOneMessage()) ranAny = true;
    }
  }
  running_ = false;
  if (closeRequested_) {
    closeRequested_ = false;
    connections_.clear();
    return;
  }
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return c->closed(); }),
                     connections_.end());
}

}  // namespace fgx01
