#include "scpi/scpi_connection.h"

#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "device/hid_link.h"
#include "scpi/scpi_instrument.h"
#include "scpi/scpi_parser.h"

namespace fgx01 {

namespace {

constexpr int kInputBufferOverrun = -363;

}  // namespace

ScpiConnection::ScpiConnection(std::unique_ptr<ClientSocket> socket, ScpiInstrument& instrument,
                               HidLink& link)
    : socket_(std::move(socket)), instrument_(instrument), link_(link) {
  connect(socket_.get(), &ClientSocket::received, this, &ScpiConnection::readInput);
  connect(socket_.get(), &ClientSocket::finishedSending, this, &ScpiConnection::peerFinished);
  // The server removes a closed connection when it next looks.
  connect(socket_.get(), &ClientSocket::closedNow, this, &ScpiConnection::inputReady);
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
      status_.pushError(kInputBufferOverrun, "Input buffer overrun");
    }
  }
  emit inputReady();
}

void ScpiConnection::peerFinished() {
  // The end of the stream ends the last message, as END would on a bus.
  if (!droppingLine_ && lineLength_ > 0) input_ += '\n';
  lineLength_ = 0;
  emit inputReady();
}

bool ScpiConnection::runOneMessage() {
  if (replyHeld_ || socket_->closed()) return false;
  const std::size_t end = input_.find('\n');
  if (end == std::string::npos) {
    if (socket_->peerFinished()) socket_->closeWhenSent();
    return false;
  }
  std::string line = input_.substr(0, end);
  input_.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  runMessage(line);
  return true;
}

void ScpiConnection::runMessage(std::string_view line) {
  const scpi::Message message = scpi::parseMessage(line);
  std::vector<std::string> replies;
  bool waitForWrites = false;
  for (const scpi::Unit& unit : message.units) {
    if (unit.command == scpi::Command::Opc && !unit.query) {
      // Complete once the reports so far have reached the generator.
      link_.whenWritten([connection = QPointer<ScpiConnection>(this)] {
        if (connection) connection->status_.operationComplete();
      });
      continue;
    }
    if (unit.command == scpi::Command::Opc) waitForWrites = true;
    if (std::optional<std::string> reply = instrument_.run(unit, status_)) {
      replies.push_back(std::move(*reply));
    }
  }
  if (message.error) status_.pushError(message.error->code, message.error->text);
  if (replies.empty()) return;
  std::string joined;
  for (const std::string& reply : replies) {
    if (!joined.empty()) joined += ';';
    joined += reply;
  }
  if (!waitForWrites) {
    send(joined);
    return;
  }
  replyHeld_ = true;
  link_.whenWritten([connection = QPointer<ScpiConnection>(this), joined] {
    if (!connection) return;
    connection->replyHeld_ = false;
    connection->send(joined);
    emit connection->inputReady();
  });
}

void ScpiConnection::send(const std::string& reply) {
  socket_->send(reply + '\n');
}

}  // namespace fgx01
