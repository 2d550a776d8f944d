#include "scpi/scpi_connection.h"

#include <QPointer>
#include <memory>
#include <utility>

#include "device/hid_link.h"
#include "scpi/scpi_instrument.h"
#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_numbers.h"
#include "scpi_protocol/scpi_parser.h"

namespace fgx01 {

ScpiConnection::ScpiConnection(std::unique_ptr<ClientSocket> socket, ScpiInstrument& instrument,
                               HidLink& link)
    : socket_(std::move(socket)), instrument_(instrument), link_(link) {
  connect(socket_.get(), &ClientSocket::received, this, &ScpiConnection::readInput);
  connect(socket_.get(), &ClientSocket::finishedSending, this, &ScpiConnection::peerFinished);
  // The server removes a closed connection when it next looks, and runs what waited for the
  // replies before to go out.
  connect(socket_.get(), &ClientSocket::closedNow, this, &ScpiConnection::inputReady);
  connect(socket_.get(), &ClientSocket::sent, this, &ScpiConnection::inputReady);
}

ScpiConnection::~ScpiConnection() {
  instrument_.connectionClosed(status_);
}

void ScpiConnection::readInput(std::string_view bytes) {
  for (const char c : bytes) {
    if (droppingLine_) {
      if (c == '\n') droppingLine_ = false;
      continue;
    }
    input_ += c;
    lineLength_ = c == '\n' ? 0 : lineLength_ + 1;
    // Only the unfinished line is bounded: complete messages wait their turn, and a client that
    // sends more than is answered is held back by its socket's buffer.
    if (lineLength_ > kLineLimit) {
      input_.resize(input_.size() - lineLength_);
      lineLength_ = 0;
      droppingLine_ = true;
      status_.pushError(scpi::errors::kInputBufferOverrun.entry());
    }
  }
  if (input_.size() >= kInputBound) socket_->setReading(false);
  emit inputReady();
}

void ScpiConnection::peerFinished() {
  // The end of the stream ends the last message, as END would on a bus.
  if (!droppingLine_ && lineLength_ > 0) input_ += '\n';
  lineLength_ = 0;
  emit inputReady();
}

bool ScpiConnection::runOneMessage() {
  if (message_ || socket_->closed() || socket_->unsent() >= kOutputBound) return false;
  const std::size_t end = input_.find('\n');
  if (end == std::string::npos) {
    if (socket_->peerFinished()) socket_->closeWhenSent();
    return false;
  }
  std::string line = input_.substr(0, end);
  input_.erase(0, end + 1);
  if (input_.size() < kInputBound) socket_->setReading(true);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  message_ = RunningMessage{scpi::parseMessage(line)};
  continueMessage();
  return true;
}

void ScpiConnection::continueMessage() {
  while (message_->next < message_->parsed.units.size()) {
    const scpi::Unit& unit = message_->parsed.units[message_->next++];
    // *OPC, *OPC? and *WAI take effect once every report so far has reached the generator; the
    // units after them wait, so that their effect is seen in message order.
    if (unit.command == scpi::Command::Opc || unit.command == scpi::Command::Wai) {
      if (!waitForWrites(unit)) return;
      continue;
    }
    if (std::optional<std::string> reply = instrument_.run(unit, status_)) {
      message_->replies.push_back(std::move(*reply));
    }
  }
  if (message_->parsed.error) {
    status_.pushError(message_->parsed.error->code, message_->parsed.error->text);
  }
  if (!message_->replies.empty()) {
    std::string joined;
    for (const std::string& reply : message_->replies) {
      if (!joined.empty()) joined += ';';
      joined += reply;
    }
    send(joined);
  }
  message_.reset();
}

bool ScpiConnection::waitForWrites(const scpi::Unit& unit) {
  const bool opc = unit.command == scpi::Command::Opc;
  const bool query = unit.query;
  waitingForWrites_ = true;
  askingForWrites_ = true;
  link_.whenWritten([connection = QPointer<ScpiConnection>(this), opc, query] {
    if (connection) connection->writesDone(opc, query);
  });
  askingForWrites_ = false;
  return !waitingForWrites_;
}

void ScpiConnection::writesDone(bool opc, bool query) {
  if (opc && !query) status_.operationComplete();
  if (opc && query) message_->replies.emplace_back("1");
  waitingForWrites_ = false;
  // Done at once: the loop that asked goes on by itself.
  if (askingForWrites_) return;
  continueMessage();
  emit inputReady();
}

void ScpiConnection::send(const std::string& reply) {
  socket_->send(scpi::asciiResponse(reply) + '\n');
}

}  // namespace fgx01
