#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device/hid_link.h"
#include "panel_wire_oracle.h"
#include "shell/tform1.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"

class QAbstractButton;
class QLineEdit;
class QSlider;
class QWidget;

namespace fgx01 {

class RemoteBlocks;
class SharedBlock;

// A main window over a recording bus with a generator plugged in, its remote-control blocks under
// names of its own, its settings in a fresh folder and every box answered. The remote poller and
// the mailbox poller are stopped: polls are run by hand.
class PanelBench {
 public:
  PanelBench();
  ~PanelBench();
  PanelBench(const PanelBench&) = delete;
  PanelBench& operator=(const PanelBench&) = delete;

  // Shows the window, lets the start-up probe find the generator and clears what it recorded.
  bool start(const std::string& blockSuffix, std::string& error);

  // Until the deferred apply has run and no event is waiting.
  bool settle();
  void poll();

  TForm1& window() { return *window_; }
  SharedBlock& remoteSlots();
  std::size_t reportCount() const { return bus_.writes.size(); }
  std::vector<Report> reports() const;

 private:
  QtScratchFolder folder_;
  RecordingHidBus bus_;
  HidLink link_{bus_};
  RecordingDialogs dialogs_;
  ProgramFolders folders_;
  std::unique_ptr<RemoteBlocks> blocks_;
  std::unique_ptr<TForm1> window_;
};

// Draws user actions from a seed and performs them on the bench as a user would: real clicks on
// what is visible and on top, typing into the editors the readouts open, slider moves, and
// remote commands written to the slots followed by one poll.
class ActionDriver {
 public:
  ActionDriver(PanelBench& bench, std::uint64_t seed);

  // Performs one action the panel offers at this moment and says what it was.
  std::string step();

  std::uint32_t below(std::uint32_t n);

  // Typed entries and clicks whose effect on the panel is not what the user asked for, one line
  // each.
  const std::vector<std::string>& actionProblems() const { return actionProblems_; }

 private:
  std::optional<std::string> clickWaveform();
  std::optional<std::string> clickRange();
  std::optional<std::string> moveSlider(QSlider* slider, const char* name);
  std::optional<std::string> typeFrequency();
  std::optional<std::string> typeAmplitude();
  std::optional<std::string> typeRms();
  std::optional<std::string> typeOffset();
  std::optional<std::string> typeSweepField();
  std::optional<std::string> clickLinLog();
  std::optional<std::string> clickSweepButton();
  std::string remoteFunction();
  std::string remoteDirect();

  // Clicks a readout and types into the editor it opens; false when no editor opened. meant is
  // the text the user commits: what was typed, or the opened value when nothing was.
  bool typeIntoEntry(QWidget* readout, QLineEdit* editor, const std::string& typed,
                     bool clickEditorFirst, std::string& meant, std::string& boxText);
  bool reachable(QWidget* widget);
  void click(QWidget* widget);
  void actionProblem(const std::string& what);

  std::string frequencyText(double low, double high);
  std::string levelText(int lowCents, int highCents);
  std::string sweepFrequencyText();
  std::string sweepTimeText();
  std::string invalidText();
  std::int32_t remoteMillihertz();
  double unit();

  PanelBench& bench_;
  TForm1& w_;
  const PanelControls controls_;
  std::mt19937_64 random_;
  int actionNumber_ = 0;
  std::vector<std::string> actionProblems_;
};

}  // namespace fgx01
