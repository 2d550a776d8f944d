#include "scpi/scpi_server.h"

#include <unistd.h>

#include <algorithm>

#include "core/diagnostics.h"
#include "scpi/client_acceptor.h"
#include "scpi/client_socket.h"
#include "scpi/scpi_connection.h"

namespace fgx01 {

ScpiServer::ScpiServer(ScpiInstrument& instrument, HidLink& link, QObject* parent)
    : QObject(parent), instrument_(instrument), link_(link) {}

ScpiServer::~ScpiServer() = default;

Result<quint16> ScpiServer::listen(const QHostAddress& address, quint16 port) {
  close();
  if (!server_.listen(address, port)) {
    return Failure{address.toString().toStdString() + ":" + std::to_string(port) + ": " +
                   server_.errorString().toStdString()};
  }
  server_.pauseAccepting();
  acceptor_ =
      std::make_unique<ClientAcceptor>(static_cast<int>(server_.socketDescriptor()), [this] {
        QMetaObject::invokeMethod(this, &ScpiServer::acceptClients, Qt::QueuedConnection);
      });
  return server_.serverPort();
}

void ScpiServer::close() {
  acceptor_.reset();
  server_.close();
  // Not under a message that is running: the connections go once it has finished.
  if (running_) {
    closeRequested_ = true;
    return;
  }
  connections_.clear();
}

void ScpiServer::acceptClients() {
  if (!acceptor_) return;
  for (const ClientAcceptor::Client& client : acceptor_->take()) {
    auto socket = std::make_unique<ClientSocket>(client.descriptor);
    // On loopback, only programs of this user may drive the generator, as with the
    // remote-control blocks in the user's own folder: a loopback port is open to every user.
    if (client.loopback && client.owner != ::geteuid()) {
      reportFailure(DiagnosticArea::Scpi,
                    "refused the SCPI client " + socket->peerText() +
                        (client.owner ? " of user " + std::to_string(*client.owner)
                                      : std::string(" of no known user")) +
                        ": only the user running the program may drive the generator");
      continue;
    }
    // Closed connections are removed between messages only, never under a running one. A
    // client that has already finished sending is served whatever the count: it holds no place.
    const auto live = std::count_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return c->live(); });
    if (live >= kMaxClients && !socket->peerHasFinished()) {
      reportFailure(DiagnosticArea::Scpi, "refused the SCPI client " + socket->peerText() + ": " +
                                              std::to_string(kMaxClients) +
                                              " clients are connected already");
      continue;
    }
    auto connection = std::make_unique<ScpiConnection>(std::move(socket), instrument_, link_);
    // Queued: the connection may be in the middle of a message when its client's bytes come or
    // its socket closes.
    connect(connection.get(), &ScpiConnection::inputReady, this, &ScpiServer::runPendingInput,
            Qt::QueuedConnection);
    connections_.push_back(std::move(connection));
  }
}

void ScpiServer::runPendingInput() {
  // The engine lets the event loop run in the middle of an apply; input that comes then waits
  // until the message being run has finished.
  if (running_) return;
  running_ = true;
  bool ranAny = true;
  // A client that keeps sending keeps this loop going: a close that came in the middle of a
  // message ends it.
  while (ranAny && !closeRequested_) {
    ranAny = false;
    for (std::size_t i = 0; i < connections_.size() && !closeRequested_; ++i) {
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
