#pragma once

#include <functional>

#include "generator/generator_state.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// What the recomputation asks of the window and the engine around it, in the order laske() calls
// them. An empty hook does nothing.
struct LaskeHooks {
  // Put the blank cover Image9 over the frequency readout; at the start of every pass.
  std::function<void()> showImage9;
  // Draw the preview from PreviewTable; after the first pass only.
  std::function<void()> Curve;
  // Let the event loop process pending messages once; after every pass.
  std::function<void()> processEvents;
  // Post-preview steps of the engine: timer77 while the output is on, timer99 while it is off.
  std::function<void()> timer77;
  std::function<void()> timer99;
  // Show the frequency readout Image5 again and hide Image9; last of all.
  std::function<void()> showImage5;
};

// Rebuilds PreviewTable (and for a sweep the chirp, then the sine, in SourceTable) from the
// state, has the preview drawn and hands over to the packet steps. The state is read where it is
// needed, not copied, because the event loop runs between the passes.
void laske(WaveformTables& tables, const GeneratorState& state, const LaskeHooks& hooks);

}  // namespace fgx01
