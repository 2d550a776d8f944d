#include "windows/tformx1.h"

#include <QTimer>

#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "widgets/user_dialogs.h"

using namespace fgx01;

namespace {

constexpr std::chrono::milliseconds kMailboxPollInterval{10};

}  // namespace

TFormx1::TFormx1(SharedBlock& mailbox, QWidget* mainWindow, QWidget* parent,
                 std::unique_ptr<PollClock> clock)
    : QWidget(parent),
      FastTimer1(
          kMailboxPollInterval, [this] { return pollOnThread(); }, std::move(clock)),
      mailbox_(mailbox),
      mainWindow_(mainWindow) {
  // A window of its own that is never shown, not a part of its parent's client area.
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("MXS-I/O"));
  setWindowState(Qt::WindowMinimized);
  if (!mailbox_.unreachableBecause().empty()) {
    // Said once the event loop runs, over the main window, as other news of the start is.
    QTimer::singleShot(0, this, [this] {
      userDialogs().warning(
          mainWindow_, QStringLiteral("FGX01"),
          QStringLiteral("Remote control is off for this run: fgx01ctl and other programs cannot "
                         "reach the front panel.\n%1")
              .arg(QString::fromStdString(mailbox_.unreachableBecause())));
    });
  }
  FastTimer1.start();
}

TFormx1::~TFormx1() {
  // Before the members its thread uses go.
  FastTimer1.stop();
}

void TFormx1::FastTimer1Timer() {
  const auto [command, argument] = takeCommand();
  carryOut(command, argument);
}

std::pair<std::int32_t, std::int32_t> TFormx1::takeCommand() {
  const std::lock_guard lock(commandMutex_);
  std::int32_t command = 0;
  std::int32_t argument = 0;
  // Both before the command is consumed: a client writes the argument first, and the next one
  // only once slot 0 is back to 0.
  mailbox_.batch([&](SharedBlock::Slots& access) {
    command = access.get(remote_slots::kCommand);
    argument = access.get(remote_slots::kArgument);
  });
  // Consumed only if it is still there, in one atomic step: a client that gave up waiting takes
  // its command back the same way (fgx01ctl after its timeout), and only one of the two gets it.
  if (command != 0 && !mailbox_.takeIf(remote_slots::kCommand, command)) command = 0;
  mailbox_.batch([](SharedBlock::Slots& access) {
    for (std::size_t slot = remote_slots::kFirstStatus; slot <= remote_slots::kLastStatus; ++slot)
      access.set(slot, 0);
  });
  return {command, argument};
}

PeriodicPoller::Outcome TFormx1::pollOnThread() {
  const std::pair<std::int32_t, std::int32_t> taken = takeCommand();
  const std::int32_t command = taken.first;
  const std::int32_t argument = taken.second;
  if (command == 0) return PeriodicPoller::Outcome::Done;
  QMetaObject::invokeMethod(
      this,
      [this, session = FastTimer1.session(), command, argument] {
        // Stopped since: at shutdown the window stays as it is.
        if (session != FastTimer1.session()) return;
        carryOut(command, argument);
        FastTimer1.resume();
      },
      Qt::QueuedConnection);
  return PeriodicPoller::Outcome::HandedOver;
}

void TFormx1::carryOut(std::int32_t command, std::int32_t argument) {
  if (command == 0) return;
  if (command != remote_slots::kShowHideCommand) {
    if (otherCommand) otherCommand(command, argument);
    return;
  }
  if (argument == 1) {
    mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->show();
    mainWindow_->raise();
  } else {
    mainWindow_->hide();
  }
}
