#include "scpi/scpi_connection.h"

#include <QPointer>
#include <utility>
#include <vector>

#include "device/hid_link.h"
#include "scpi/scpi_instrument.h"
#include "scpi/scpi_parser.h"

namespace fgx01 {

namespace {

constexpr int kInputBufferOverrun = -363;

}  // namespace

ScpiConnection::ScpiConnection(QTcpSocket* socket, ScpiInstrument& instrument, HidLink& link)
    : socket_(socket), instrument_(instrument), link_(link) {
  socket_->setParent(this);
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(socket_, &QTcpSocket::readyRead, this, &ScpiConnection::readInput);
}

ScpiConnection::~ScpiConnection() {
  instrument_.connectionClosed(status_);
}

void ScpiConnection::readInput() {
  const QByteArray bytes = socket_->readAll();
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

bool ScpiConnection::runOneMessage() {
  if (replyHeld_) return false;
  const std::size_t end = input_.find('\n');
  if (end == std::string::npos) return false;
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
  socket_->write(QByteArray::fromStdString(reply + '\n'));
}

}  // namespace fgx01
