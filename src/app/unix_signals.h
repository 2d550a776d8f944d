#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so that a logout or Ctrl+C closes
// the main window in the orderly way (close command sent, settings written).
class UnixSignals : public QObject {
  Q_OBJECT

 public:
  explicit UnixSignals(QObject* parent = nullptr);
  ~UnixSignals() override;

 signals:
  void terminationRequested();

 private:
  void readSignal();

  QSocketNotifier* notifier_ = nullptr;
};
