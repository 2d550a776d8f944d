#pragma once

namespace fgx01 {

// What the engine's Sweep handler asks of the sweep toggle that sits above it: put the toggle
// down and enter sweep mode. The engine owns this interface so that it never includes the
// toggle's window.
class SweepModeSwitch {
 public:
  virtual void enterSweepMode() = 0;

 protected:
  ~SweepModeSwitch() = default;
};

}  // namespace fgx01
