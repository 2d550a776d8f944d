#pragma once

#include <QTimer>
#include <QWidget>

namespace fgx01 {
class SharedBlock;
}  // namespace fgx01

// The hidden remote-control window "MXS-I/O": polls the "MXS200Data" mailbox every 10 ms. Of its
// commands only 14 acts in this program (show or hide the main window); the oscilloscope commands
// 1..13 are consumed and otherwise ignored.
class TFormx1 : public QWidget {
  Q_OBJECT

 public:
  TFormx1(fgx01::SharedBlock& mailbox, QWidget* mainWindow, QWidget* parent = nullptr);

  void FastTimer1Timer();

  QTimer FastTimer1;

 private:
  fgx01::SharedBlock& mailbox_;
  QWidget* mainWindow_;
};
