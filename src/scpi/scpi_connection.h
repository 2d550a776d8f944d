#pragma once

#include <QObject>
#include <QTcpSocket>
#include <string>
#include <string_view>

#include "scpi/scpi_status.h"

namespace fgx01 {

class HidLink;
class ScpiInstrument;

// One SCPI client: splits its input into messages at LF (a CR before the LF is dropped), runs
// each message's units in order and answers the queries of a message in one line, joined with
// ";". A line longer than kLineLimit is dropped with -363. A message with *OPC? holds its reply,
// and the client's next input, until every report it caused has reached the generator.
class ScpiConnection : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kLineLimit = 64 * 1024;

  ScpiConnection(QTcpSocket* socket, ScpiInstrument& instrument, HidLink& link);
  ~ScpiConnection() override;

  // Runs the first complete message waiting; false when there is none (or the reply of the
  // last one still waits for the generator).
  bool runOneMessage();
  bool closed() const { return socket_->state() == QAbstractSocket::UnconnectedState; }

 signals:
  // Input came, or a held reply went out: there may be a message to run.
  void inputReady();

 private:
  void readInput();
  void runMessage(std::string_view line);
  void send(const std::string& reply);

  QTcpSocket* socket_;
  ScpiInstrument& instrument_;
  HidLink& link_;
  scpi::Status status_;
  std::string input_;
  std::size_t lineLength_ = 0;  // of the unfinished line at the end of input_
  bool droppingLine_ = false;   // the rest of an over-long line
  bool replyHeld_ = false;
};

}  // namespace fgx01
