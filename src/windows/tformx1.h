#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "remote/periodic_poller.h"

namespace fgx01 {
class SharedBlock;
}  // namespace fgx01

// The hidden remote-control window "MXS-I/O": polls the "MXS200Data" mailbox every 10 ms. It acts
// on command 14 itself (show or hide the main window); every other command is consumed and then
// handed to otherCommand, when set (the oscilloscope commands 1..13 are ignored there).
//
// The polls run on a thread of their own (FastTimer1), which consumes every command (the status
// slots and the command back to 0) before it acts: an empty mailbox never wakes the GUI thread,
// a command is handed over to it with its argument, and the next poll comes one period after the
// GUI thread carried it out.
class TFormx1 : public QWidget {
  Q_OBJECT

 public:
  // clock: null for the monotonic clock.
  TFormx1(fgx01::SharedBlock& mailbox, QWidget* mainWindow, QWidget* parent = nullptr,
          std::unique_ptr<fgx01::PollClock> clock = nullptr);
  ~TFormx1() override;

  // One poll now, all of it on the calling thread (the GUI thread).
  void FastTimer1Timer();

  // The 10 ms poll.
  fgx01::PeriodicPoller FastTimer1;
  // Commands other than 14, after they were consumed, on the GUI thread; unset, they do nothing.
  std::function<void(int command, int argument)> otherCommand;

 private:
  // Reads the command and its argument and consumes them.
  std::pair<std::int32_t, std::int32_t> takeCommand();
  fgx01::PeriodicPoller::Outcome pollOnThread();
  void carryOut(std::int32_t command, std::int32_t argument);

  fgx01::SharedBlock& mailbox_;
  QWidget* mainWindow_;
  // Held from reading a command to consuming it, by the thread or by FastTimer1Timer().
  std::mutex commandMutex_;
};
