#include "scpi/scpi_server.h"

#include <QTcpSocket>
#include <algorithm>

#include "scpi/scpi_connection.h"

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
  connections_.clear();
}

void ScpiServer::acceptClients() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Closed connections are removed between messages only, never under a running one.
    const auto open = std::count_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return !c->closed(); });
    if (open >= kMaxClients) {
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
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return c->closed(); }),
                     connections_.end());
}

}  // namespace fgx01
