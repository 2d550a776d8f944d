/*
 * Turns requests in the shared block into front panel actions. Each poll reads the slots and
 * decides under decisionMutex_, then perform() carries out the steps, checking those that set a
 * level against the output limits. On the polling thread an empty request ends the poll there; any
 * other is queued to this object's thread, and polling waits until that work calls resume(). The
 * poll mark is written last, so whoever sees it finds the limit result already in place.
 */
#include "windows/fgx200_poller.h"

#include <QFile>

#include "core/diagnostics.h"
#include "generator/generator_commands.h"
#include "remote/remote_level.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"

namespace fgx01 {

namespace {

constexpr std::chrono::milliseconds kFgx200PollInterval{50};

}  // namespace

Fgx200Poller::Fgx200Poller(SharedBlock& block, FrontPanelActions& panel,
                           const GeneratorCommands& commands,
                           std::function<bool(const QString&)> loadLibrary, QObject* parent,
                           std::unique_ptr<PollClock> clock)
    : QObject(parent),
      Timer5(
          kFgx200PollInterval, [this] { return pollOnThread(); }, std::move(clock)),
      block_(block),
      panel_(panel),
      commands_(commands),
      loadLibrary_(std::move(loadLibrary)) {}

Fgx200Poller::~Fgx200Poller() {
  // Before the members its thread uses go.
  Timer5.stop();
}

void Fgx200Poller::Timer5Timer() {
  perform(readAndDecide());
  block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
}

// Both the polling thread and Timer5Timer() come here and share decision_, so reading and deciding
// form one locked step. The lock is released before any step is performed, which lets perform()
// take the same non-recursive mutex again for a refusal.
Fgx200Poller::Request Fgx200Poller::readAndDecide() {
  const std::lock_guard lock(decisionMutex_);
  const Fgx200Snapshot read = readFgx200Slots(block_);
  return {decision_.decide(read), remoteLevelBeyondReach(read)};
}

PeriodicPoller::Outcome Fgx200Poller::pollOnThread() {
  Request request = readAndDecide();
  if (request.steps.empty()) {
    block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
    return PeriodicPoller::Outcome::Done;
  }
  // The session is captured at the hand-over and compared when the queued call runs. If they
  // differ, the call leaves without performing, marking or resuming. With this as the context
  // object, Qt also drops the call once the poller is destroyed.
  QMetaObject::invokeMethod(
      this,
      [this, session = Timer5.session(), request = std::move(request)] {
        // Stopped since: at shutdown nothing may reach the generator any more.
        if (session != Timer5.session()) return;
        perform(request);
        block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
        Timer5.resume();
      },
      Qt::QueuedConnection);
  return PeriodicPoller::Outcome::HandedOver;
}

void Fgx200Poller::perform(const Request& request) {
  // Steps without a level skip the limits, and the result slot keeps what an earlier command left
  // in it.
  const std::optional<LevelSetting> level = remoteStepsLevel(request.steps);
  if (!level) {
    performSteps(request.steps);
    return;
  }
  if (refuses(request, *level)) {
    {
      const std::lock_guard lock(decisionMutex_);
      decision_.refuseLast();
    }
    block_.set(remote_slots::kLimitResult, remote_slots::kLimitRefused);
    return;
  }
  // The limits act where the level packet is made, below the panel: their count tells whether
  // they cut this command.
  const std::uint64_t cutsBefore = commands_.limitCuts();
  performSteps(request.steps);
  // Only a change of the count matters, not its size: 4 before and 5 after reports a cut, 4 and 4
  // reports the level as given.
  block_.set(remote_slots::kLimitResult, commands_.limitCuts() != cutsBefore
                                             ? remote_slots::kLimitCut
                                             : remote_slots::kLimitAsGiven);
}

bool Fgx200Poller::refuses(const Request& request, const LevelSetting& level) const {
  // Without strict limits nothing is refused here; a level that is too large is left to be cut
  // while the steps are performed.
  if (!commands_.limits().strict) return false;
  // Tested before the configured limits, so a request that fails both is reported once, for its
  // reach.
  if (request.beyondReach) {
    reportFailure(DiagnosticArea::Remote,
                  "a remote command refused under strict output limits: its amplitude or offset "
                  "lies beyond what remote control sets (0.2 to 8 Vpp, -2.5 to 2.5 V)");
    return true;
  }
  // The preview asks what the limits would make of the level before any step has touched the
  // panel, so a refusal has nothing to undo.
  const LimitedLevel limited = commands_.previewLimits(level);
  if (limited.cut == LimitCut::None) return false;
  reportFailure(
      DiagnosticArea::Remote,
      "a remote command refused under strict output limits: it lies beyond the " + limited.limit);
  return true;
}

void Fgx200Poller::performSteps(const RemotePanelSteps& steps) {
  performRemoteSteps(steps, panel_, [this](const std::string& name) {
    // The name is stored before the load is tried, so it stays the last one asked for even when
    // loading fails. An empty loadLibrary_ counts as a failed load.
    LibraryFileName = QFile::decodeName(QByteArray::fromStdString(name));
    return loadLibrary_ && loadLibrary_(LibraryFileName);
  });
}

}  // namespace fgx01
