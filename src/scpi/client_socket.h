#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <string>
#include <string_view>

namespace fgx01 {

// A connected TCP client on its own non-blocking descriptor, watched by the event loop. Unlike
// QTcpSocket it keeps its sending side open when the peer has finished sending (a half-close), so
// the replies to what came before the peer's FIN still go out; and after every read it asks the
// kernel to acknowledge at once, so that a client with Nagle's algorithm on never waits for a
// delayed ACK before its next command can leave.
class ClientSocket : public QObject {
  Q_OBJECT

 public:
  // Takes over `descriptor`.
  explicit ClientSocket(int descriptor, QObject* parent = nullptr);
  ~ClientSocket() override;
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;

  // Queues bytes to send; what the kernel takes at once goes at once, the rest when it can.
  void send(std::string_view bytes);
  // Closes once everything queued has gone out (at once when nothing waits).
  void closeWhenSent();
  // Stops or starts reading: while stopped, what the peer sends waits in the kernel's buffer,
  // and a peer that fills it waits too.
  void setReading(bool on);

  // The peer has sent its FIN: nothing more will come, replies may still go.
  bool peerFinished() const { return peerFinished_; }
  // As peerFinished, but asks the kernel rather than waiting until the bytes before the FIN
  // have been read: a burst of short connections is accepted before any of them is read.
  bool peerHasFinished() const;
  // The descriptor is closed: by closeWhenSent, a reset or an error.
  bool closed() const { return descriptor_ < 0; }
  std::size_t unsent() const { return output_.size() - sentOffset_; }

  // "127.0.0.1:40000", for the log.
  const std::string& peerText() const { return peerText_; }

 signals:
  // Bytes have come; `bytes` is valid during the call only.
  void received(std::string_view bytes);
  // The peer's FIN came, after every byte it sent.
  void finishedSending();
  // The descriptor was closed: the connection is over.
  void closedNow();
  // Bytes that waited have gone out.
  void sent();

 private:
  void readReady();
  void writeReady();
  void flush();
  void closeNow();

  int descriptor_;
  QSocketNotifier readNotifier_;
  QSocketNotifier writeNotifier_;
  std::string output_;
  std::size_t sentOffset_ = 0;
  bool peerFinished_ = false;
  bool reading_ = true;
  bool closeRequested_ = false;
  std::string peerText_;
};

}  // namespace fgx01
