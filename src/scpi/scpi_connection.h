#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/client_socket.h"
#include "scpi_protocol/scpi_command.h"
#include "scpi_protocol/scpi_status.h"

namespace fgx01 {

class HidLink;
class ScpiInstrument;

// One SCPI client: splits its input into messages at LF (a CR before the LF is dropped), runs
// each message's units in order and answers the queries of a message in one line, joined with
// ";". A line longer than kLineLimit is dropped with -363. At *OPC, *OPC? and *WAI the rest of the
// message, and the client's next input, wait until every report so far has reached the
// generator. Replies are printable ASCII: other bytes are written as \xHH. When the
// client has finished sending, what it sent before still runs, the last line also without its
// LF, and every reply goes out before the connection closes. A client's unread input and unsent
// replies are bounded: while kInputBound bytes wait to run, nothing more is read; while
// kOutputBound bytes of replies wait to be sent, no more messages run.
class ScpiConnection : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kLineLimit = 64 * 1024;
  static constexpr std::size_t kInputBound = 1024 * 1024;
  static constexpr std::size_t kOutputBound = 1024 * 1024;

  ScpiConnection(std::unique_ptr<ClientSocket> socket, ScpiInstrument& instrument, HidLink& link);
  ~ScpiConnection() override;

  // Runs the first complete message waiting; false when there is none (or the last one still
  // waits for the generator). A client that has finished sending is closed once
  // nothing of it is left to run.
  bool runOneMessage();
  // Still sending: counts toward the server's limit of clients.
  bool live() const { return !socket_->peerHasFinished(); }
  bool closed() const { return socket_->closed(); }

 signals:
  // Input came, or a held reply went out: there may be a message to run.
  void inputReady();

 private:
  void readInput(std::string_view bytes);
  void peerFinished();
  // A message being run: its units, the next to run, and the replies so far.
  struct RunningMessage {
    scpi::Message parsed;
    std::size_t next = 0;
    std::vector<std::string> replies = {};
  };

  void continueMessage();
  // Waits for the reports so far to reach the generator; true when they had already.
  bool waitForWrites(const scpi::Unit& unit);
  void writesDone(bool opc, bool query);
  void send(const std::string& reply);

  std::unique_ptr<ClientSocket> socket_;
  ScpiInstrument& instrument_;
  HidLink& link_;
  scpi::Status status_;
  std::string input_;
  std::size_t lineLength_ = 0;  // of the unfinished line at the end of input_
  bool droppingLine_ = false;   // the rest of an over-long line
  std::optional<RunningMessage> message_;
  bool waitingForWrites_ = false;
  bool askingForWrites_ = false;  // inside HidLink::whenWritten, which may answer at once
};

}  // namespace fgx01
