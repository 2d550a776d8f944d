#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "remote/fgx200_decision.h"
#include "remote/periodic_poller.h"

namespace fgx01 {

class FrontPanelActions;
class SharedBlock;

// Polls "FGX200Data" every 50 ms and turns what another program wrote there into the front
// panel's own actions: the same buttons, the same engine operations, the same packets.
//
// The polls run on a thread of their own (Timer5), so that an idle program does not wake its GUI
// thread: a poll that asks for nothing writes its mark there. A poll that asks for something
// hands its steps over to the GUI thread, which carries them out in order, writes the mark and
// lets the thread go on; the next poll comes one period after that.
class Fgx200Poller : public QObject {
  Q_OBJECT

 public:
  // loadLibrary loads the named library waveform into the tables and tells whether it could.
  // clock: null for the monotonic clock.
  Fgx200Poller(SharedBlock& block, FrontPanelActions& panel,
               std::function<bool(const QString&)> loadLibrary, QObject* parent = nullptr,
               std::unique_ptr<PollClock> clock = nullptr);
  ~Fgx200Poller() override;

  // One poll now, all of it on the calling thread (the GUI thread).
  void Timer5Timer();

  // The 50 ms poll.
  PeriodicPoller Timer5;
  // The name of the library waveform last asked for; GUI thread.
  QString LibraryFileName;

 private:
  RemotePanelSteps readAndDecide();
  PeriodicPoller::Outcome pollOnThread();
  void perform(const RemotePanelSteps& steps);

  SharedBlock& block_;
  FrontPanelActions& panel_;
  std::function<bool(const QString&)> loadLibrary_;
  // Held while the slots are read and decided on, by the thread or by Timer5Timer().
  std::mutex decisionMutex_;
  Fgx200Decision decision_;
};

}  // namespace fgx01
