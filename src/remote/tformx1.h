#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

namespace fgx01 {
class SharedBlock;
}  // namespace fgx01

// The hidden remote-control window "MXS-I/O": polls the "MXS200Data" mailbox every 10 ms. It acts
// on command 14 itself (show or hide the main window); every other command is consumed and then
// handed to otherCommand, when set (the oscilloscope commands 1..13 are ignored there).
class TFormx1 : public QWidget {
  Q_OBJECT

 public:
  TFormx1(fgx01::SharedBlock& mailbox, QWidget* mainWindow, QWidget* parent = nullptr);

  void FastTimer1Timer();

  QTimer FastTimer1;
  // Called with every command but 14, after the command slot was cleared.
  std::function<void(int command, int argument)> otherCommand;

 private:
  fgx01::SharedBlock& mailbox_;
  QWidget* mainWindow_;
};
