#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generator/waveform_kind.h"

namespace fgx01 {

class FrontPanelActions;
class SharedBlock;

// The "FGX200Data" slots one poll reads.
struct Fgx200Snapshot {
  std::int32_t control = 0;
  std::int32_t function = 0;
  std::int32_t frequency = 0;  // millihertz
  std::int32_t amplitude = 0;  // millivolts peak to peak
  std::int32_t offset = 0;     // millivolts
  std::int32_t sweepStop = 0;  // millihertz
  std::int32_t sweepTime = 0;  // milliseconds
  std::string libraryName;     // file-system bytes; read only when the function is 5
};

// Reads the slots in the poll's order: control, function, frequency, amplitude, offset, sweep
// stop, sweep time, then the library name when the function is 5; one check of the block for all.
Fgx200Snapshot readFgx200Slots(SharedBlock& block);

// One front-panel action a poll asks for.
struct RemotePanelStep {
  enum class Action {
    PressRange,         // code
    SetValues,          // values: frequency, offset, amplitude
    SetWaveformButton,  // waveform, down
    SwitchOutputOff,
    LeaveSweepMode,
    ShowRemoteSweep,  // text: the readout
    SetSweepFields,   // values: start hertz, stop hertz, seconds
    StartSweep,
    LoadLibrary,  // text: the file name; the library waveform is selected if it loads
    ApplyNow,
  };

  Action action;
  int code = 0;
  std::array<double, 3> values{};
  WaveformKind waveform = WaveformKind::None;
  bool down = false;
  std::string text{};
};

using RemotePanelSteps = std::vector<RemotePanelStep>;

// What the "FGX200Data" poller does with what it read, and its memories of the polls before.
// A poll that asks for nothing returns no steps; the decision is not the same for the same slots
// twice (a hold lets the second poll through), so it runs once for every poll.
class Fgx200Decision {
 public:
  RemotePanelSteps decide(const Fgx200Snapshot& slots);
  // The steps of the last decide() were not carried out (strict output limits refused them): the
  // panel still holds the function it held before. The command stays taken, so the same slots
  // are not refused again at every poll.
  void refuseLast();

 private:
  void decideDirect(const Fgx200Snapshot& slots, RemotePanelSteps& steps);
  static void releaseFunction(std::int32_t function, RemotePanelSteps& steps);
  void applyFunction(const Fgx200Snapshot& slots, RemotePanelSteps& steps) const;

  std::array<std::int32_t, 3> directMemory_{};    // frequency, amplitude, offset slots
  std::array<std::int32_t, 4> functionMemory_{};  // function, frequency, amplitude, offset slots
  std::int32_t previousControlWord_ = 0;
  // The function whose button the panel holds down, which the next function command releases;
  // and what it was before the last decide().
  std::int32_t panelFunction_ = 0;
  std::int32_t panelFunctionBefore_ = 0;
  // The name read at the last poll with function 5; a function above 5 loads it too.
  std::string libraryName_;
};

// Carries the steps out in order on the panel. loadLibrary loads the named library waveform into
// the tables and tells whether it could; without it nothing loads.
void performRemoteSteps(const RemotePanelSteps& steps, FrontPanelActions& panel,
                        const std::function<bool(const std::string&)>& loadLibrary);

}  // namespace fgx01
