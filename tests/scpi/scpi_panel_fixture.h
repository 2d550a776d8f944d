#pragma once

#include <QHostAddress>
#include <QTcpSocket>
#include <string>
#include <vector>

#include "scpi/scpi_service.h"
#include "shell/remote_panel_fixture.h"

namespace fgx01 {

// A main window over a recording bus, with its remote-control blocks, and a client of its SCPI
// server.
class ScpiPanelTest : public RemotePanelTest {
 protected:
  void listen() {
    service = scpi;
    ASSERT_NE(service, nullptr);
    const Result<quint16> port = service->listen(QHostAddress::LocalHost, 0);
    ASSERT_TRUE(port) << port.reason();
    client.connectToHost(QHostAddress::LocalHost, *port);
    ASSERT_TRUE(client.waitForConnected(5000));
  }

  void startWithServer() {
    startConnected();
    listen();
  }

  // Sends one line; the reply line without its LF, empty when none came within 5 s.
  std::string ask(const std::string& line) {
    client.write(QByteArray::fromStdString(line + "\n"));
    QByteArray reply;
    static_cast<void>(QTest::qWaitFor(
        [&] {
          if (!client.canReadLine()) return false;
          reply = client.readLine();
          return true;
        },
        5000));
    if (reply.endsWith('\n')) reply.chop(1);
    return reply.toStdString();
  }

  // Sends a setting and waits until it has run: messages run in order, so a later *OPC? answers
  // once it has.
  void send(const std::string& line) {
    client.write(QByteArray::fromStdString(line + "\n"));
    ASSERT_EQ(ask("*OPC?"), "1") << line;
  }

  // Every error in the queue, emptying it.
  std::vector<std::string> errors() {
    std::vector<std::string> all;
    for (int i = 0; i < 25; ++i) {
      const std::string error = ask("SYST:ERR?");
      if (error.starts_with("0,") || error.empty()) break;
      all.push_back(error);
    }
    return all;
  }

  ScpiService* service = nullptr;
  QTcpSocket client;
};

}  // namespace fgx01
