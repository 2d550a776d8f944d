/*
 * Polls a shared mailbox for a command and its argument and turns them into calls on the main
 * window or on otherCommand. The constructor starts the timer; a tick copies both slots, clears
 * the mailbox and only then acts on the copies.
 */
#include "remote/tformx1.h"

#include "remote/remote_slots.h"
#include "remote/shared_block.h"

using namespace fgx01;

namespace {

constexpr int kPollIntervalMs = 10;

}  // namespace

TFormx1::TFormx1(SharedBlock& mailbox, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), mailbox_(mailbox), mainWindow_(mainWindow) {
  // A window of its own that is never shown, not a part of its parent's client area.
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("MXS-I/O"));
  setWindowState(Qt::WindowMinimized);
  FastTimer1.setTimerType(Qt::PreciseTimer);
  FastTimer1.setInterval(kPollIntervalMs);
  connect(&FastTimer1, &QTimer::timeout, this, &TFormx1::FastTimer1Timer);
  FastTimer1.start();
}

void TFormx1::FastTimer1Timer() {
  // Stopped for the whole tick, so a handler that runs an event loop cannot bring in a second
  // tick; the interval counts anew from the restart at the end.
  FastTimer1.stop();
  const std::int32_t command = mailbox_.get(remote_slots::kCommand);
  const std::int32_t argument = mailbox_.get(remote_slots::kArgument);
  for (std::size_t slot = remote_slots::kFirstStatus; slot <= remote_slots::kLastStatus; ++slot)
    mailbox_.set(slot, 0);
  // Cleared before the dispatch, so a command written while the handler runs is still there at the
  // next tick.
  mailbox_.set(remote_slots::kCommand, 0);
  if (command == remote_slots::kShowHideCommand) {
    if (argument == 1) {
      mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
      mainWindow_->show();
      mainWindow_->raise();
    } else {
      mainWindow_->hide();
    }
  } else if (command != 0 && otherCommand) {
    otherCommand(command, argument);
  }
  FastTimer1.start();
}
