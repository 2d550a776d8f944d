#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "generator/output_limits.h"
#include "remote/fgx200_decision.h"
#include "remote/periodic_poller.h"

namespace fgx01 {

class FrontPanelActions;
class GeneratorCommands;
class SharedBlock;

// Polls "FGX200Data" every 50 ms and turns what another program wrote there into the front
// panel's own actions: the same buttons, the same engine operations, the same packets.
//
// The polls run on a thread of their own (Timer5), so that an idle program does not wake its GUI
// thread: a poll that asks for nothing writes its mark there. A poll that asks for something
// hands its steps over to the GUI thread, which carries them out in order, writes the mark and
// lets the thread go on; the next poll comes one period after that.
//
// A command that sets the amplitude and offset meets the output limits: the poller writes what
// they made of it into its result slot before the poll mark (as given, cut, or refused under
// strict limits, when nothing on the panel changes and nothing is sent).
class Fgx200Poller : public QObject {
  Q_OBJECT

 public:
  // commands: the engine's, whose output limits the panel's actions meet. loadLibrary loads the
  // named library waveform into the tables and tells whether it could. clock: null for the
  // monotonic clock.
  Fgx200Poller(SharedBlock& block, FrontPanelActions& panel, const GeneratorCommands& commands,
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
  // What one poll asks for.
  struct Request {
    RemotePanelSteps steps;
    // The slots asked for a level beyond what remote control sets.
    bool beyondReach = false;
  };

  Request readAndDecide();
  PeriodicPoller::Outcome pollOnThread();
  void perform(const Request& request);
  void performSteps(const RemotePanelSteps& steps);
  // Whether strict limits refuse the request, which sets level.
  bool refuses(const Request& request, const LevelSetting& level) const;

  SharedBlock& block_;
  FrontPanelActions& panel_;
  const GeneratorCommands& commands_;
  std::function<bool(const QString&)> loadLibrary_;
  // Held while the slots are read and decided on, by the thread or by Timer5Timer().
  std::mutex decisionMutex_;
  Fgx200Decision decision_;
};

}  // namespace fgx01
