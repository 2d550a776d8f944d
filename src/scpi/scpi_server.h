#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>
#include <vector>

#include "core/result.h"

namespace fgx01 {

class ClientAcceptor;
class ClientSocket;
class HidLink;
class ScpiConnection;
class ScpiInstrument;

// SCPI over a raw TCP socket (VISA "TCPIP::host::port::SOCKET"), on the GUI thread. Each client
// has its own path, error queue and status; a message of one client runs whole before any other
// input is looked at, also when the engine lets the event loop run in the middle of an apply.
// On loopback only the user running the program may connect. Only clients still sending count
// toward kMaxClients: one that has finished is served to its end beside them.
class ScpiServer : public QObject {
  Q_OBJECT

 public:
  // The port of the first program of the user; each further one has the next.
  static constexpr quint16 kDefaultPort = 5025;
  static constexpr int kMaxClients = 4;

  // The port the program with this instance number (1 to 16) listens on when no port is named,
  // so that the programs of one user, each with its own generator, never compete for one.
  static constexpr quint16 defaultPort(int instance) {
    return static_cast<quint16>(kDefaultPort - 1 + instance);
  }

  ScpiServer(ScpiInstrument& instrument, HidLink& link, QObject* parent = nullptr);
  ~ScpiServer() override;

  // Listens on address:port (port 0: a free one); the port listened on, or why it cannot be
  // ("127.0.0.1:5025: The bound address is already in use").
  Result<quint16> listen(const QHostAddress& address, quint16 port);
  void close();
  quint16 port() const { return server_.serverPort(); }

  // Runs what the clients have sent, one message at a time; called again after each message.
  void runPendingInput();

 private:
  void acceptClients();

  ScpiInstrument& instrument_;
  HidLink& link_;
  // Binds and listens (and says why it cannot); the acceptor takes the clients.
  QTcpServer server_;
  std::unique_ptr<ClientAcceptor> acceptor_;
  std::vector<std::unique_ptr<ScpiConnection>> connections_;
  bool running_ = false;
  bool closeRequested_ = false;
};

}  // namespace fgx01
