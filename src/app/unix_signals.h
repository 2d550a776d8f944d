#pragma once

#include <QObject>

class QSocketNotifier;

namespace fgx01 {

// Turns SIGTERM, SIGINT and SIGHUP into one Qt signal on the GUI thread, so that a logout, Ctrl+C
// or a closed terminal closes the main window in the orderly way (close command sent, settings
// written). A burst of signals comes out as one request per pass of the event loop.
class UnixSignals : public QObject {
  Q_OBJECT

 public:
  explicit UnixSignals(QObject* parent = nullptr);
  ~UnixSignals() override;

  // Whether a termination signal came in, even before anyone listened.
  bool requested() const { return requested_; }

 signals:
  void terminationRequested();

 private:
  void readSignals();

  QSocketNotifier* notifier_ = nullptr;
  bool requested_ = false;
};

}  // namespace fgx01
