#include "windows/fgx200_poller.h"

#include <QFile>

#include "remote/remote_slots.h"
#include "remote/shared_block.h"

namespace fgx01 {

namespace {

constexpr std::chrono::milliseconds kFgx200PollInterval{50};

}  // namespace

Fgx200Poller::Fgx200Poller(SharedBlock& block, FrontPanelActions& panel,
                           std::function<bool(const QString&)> loadLibrary, QObject* parent,
                           std::unique_ptr<PollClock> clock)
    : QObject(parent),
      Timer5(
          kFgx200PollInterval, [this] { return pollOnThread(); }, std::move(clock)),
      block_(block),
      panel_(panel),
      loadLibrary_(std::move(loadLibrary)) {}

Fgx200Poller::~Fgx200Poller() {
  // Before the members its thread uses go.
  Timer5.stop();
}

void Fgx200Poller::Timer5Timer() {
  perform(readAndDecide());
  block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
}

RemotePanelSteps Fgx200Poller::readAndDecide() {
  const std::lock_guard lock(decisionMutex_);
  return decision_.decide(readFgx200Slots(block_));
}

PeriodicPoller::Outcome Fgx200Poller::pollOnThread() {
  RemotePanelSteps steps = readAndDecide();
  if (steps.empty()) {
    block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
    return PeriodicPoller::Outcome::Done;
  }
  QMetaObject::invokeMethod(
      this,
      [this, session = Timer5.session(), steps = std::move(steps)] {
        // Stopped since: at shutdown nothing may reach the generator any more.
        if (session != Timer5.session()) return;
        perform(steps);
        block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
        Timer5.resume();
      },
      Qt::QueuedConnection);
  return PeriodicPoller::Outcome::HandedOver;
}

void Fgx200Poller::perform(const RemotePanelSteps& steps) {
  performRemoteSteps(steps, panel_, [this](const std::string& name) {
    LibraryFileName = QFile::decodeName(QByteArray::fromStdString(name));
    return loadLibrary_ && loadLibrary_(LibraryFileName);
  });
}

}  // namespace fgx01
