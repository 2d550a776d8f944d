/*
 * Moves bytes between one TCP descriptor and its owner by signals, without blocking. Reading
 * drains the kernel's buffer and emits what came; sending appends to output_ and flushes at once,
 * with the write notifier on only while a rest waits. The error and close paths meet in
 * closeNow(), which sets descriptor_ to -1, the mark the other methods test first.
 */
#include "scpi/client_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "scpi_protocol/peer_address.h"

namespace fgx01 {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;

void setOption(int descriptor, int level, int option) {
  const int on = 1;
  static_cast<void>(::setsockopt(descriptor, level, option, &on, sizeof on));
}

}  // namespace

ClientSocket::ClientSocket(int descriptor, QObject* parent)
    : QObject(parent),
      descriptor_(descriptor),
      readNotifier_(descriptor, QSocketNotifier::Read),
      writeNotifier_(descriptor, QSocketNotifier::Write) {
  ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
  setOption(descriptor_, IPPROTO_TCP, TCP_NODELAY);
  setOption(descriptor_, IPPROTO_TCP, TCP_QUICKACK);
  if (const std::optional<PeerAddress> peer = peerAddressOf(descriptor_)) peerText_ = peer->text;
  // A socket is writable nearly all the time, so this notifier would fire without end while
  // output_ is empty; flush() turns it on when the kernel takes no more.
  writeNotifier_.setEnabled(false);
  connect(&readNotifier_, &QSocketNotifier::activated, this, &ClientSocket::readReady);
  connect(&writeNotifier_, &QSocketNotifier::activated, this, &ClientSocket::writeReady);
}

ClientSocket::~ClientSocket() {
  // The notifiers go first: they must not outlive the descriptor they watch.
  readNotifier_.setEnabled(false);
  writeNotifier_.setEnabled(false);
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool ClientSocket::peerHasFinished() const {
  if (peerFinished_ || descriptor_ < 0) return true;
  // POLLRDHUP reports the peer's FIN even while unread bytes lie before it; the timeout of 0 makes
  // this a mere look.
  pollfd watch{descriptor_, POLLRDHUP, 0};
  return ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void ClientSocket::readReady() {
  std::array<char, kReadChunk> buffer;
  // Tested again after each chunk, because a slot of received() may stop the reading or send a
  // reply whose failure closes the descriptor.
  while (descriptor_ >= 0 && !peerFinished_ && reading_) {
    const ssize_t n = ::recv(descriptor_, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      // The kernel falls back to delayed ACKs after a while; asking again after each read
      // keeps a write-only client from waiting 40 ms before its next command may leave.
      setOption(descriptor_, IPPROTO_TCP, TCP_QUICKACK);
      emit received(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) {
      peerFinished_ = true;
      readNotifier_.setEnabled(false);
      emit finishedSending();
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) closeNow();
    return;
  }
}

void ClientSocket::setReading(bool on) {
  reading_ = on;
  // After the FIN the socket stays readable for good, so the notifier must not come back on.
  if (descriptor_ >= 0 && !peerFinished_) readNotifier_.setEnabled(on);
}

void ClientSocket::send(std::string_view bytes) {
  if (descriptor_ < 0) return;
  output_.append(bytes);
  flush();
}

void ClientSocket::writeReady() {
  flush();
  emit sent();
}

void ClientSocket::flush() {
  while (descriptor_ >= 0 && sentOffset_ < output_.size()) {
    const ssize_t n = ::send(descriptor_, output_.data() + sentOffset_,
                             output_.size() - sentOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // A partial send only moves the offset: of 100 bytes with 60 taken, unsent() is 40 and the
      // next round starts at byte 60.
      sentOffset_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writeNotifier_.setEnabled(true);
      return;
    }
    // The peer reset the connection: nothing more reaches it.
    closeNow();
    return;
  }
  if (descriptor_ < 0) return;
  output_.clear();
  sentOffset_ = 0;
  writeNotifier_.setEnabled(false);
  // A close asked for while bytes waited is carried out here, once the last of them has gone to
  // the kernel.
  if (closeRequested_) closeNow();
}

void ClientSocket::closeWhenSent() {
  closeRequested_ = true;
  if (unsent() == 0) closeNow();
}

void ClientSocket::closeNow() {
  // A second call does nothing, so closedNow() is emitted once at most.
  if (descriptor_ < 0) return;
  readNotifier_.setEnabled(false);
  writeNotifier_.setEnabled(false);
  ::close(descriptor_);
  descriptor_ = -1;
  output_.clear();
  sentOffset_ = 0;
  emit closedNow();
}

}  // namespace fgx01
