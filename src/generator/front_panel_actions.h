#pragma once

#include <optional>
#include <string>

#include "generator/waveform_kind.h"

namespace fgx01 {

// The front panel's own actions, for everything that drives the panel besides the user's mouse:
// the wave-sequence runner and remote control. Each action has exactly the effects, in the same
// order, of the buttons and operations a user would use, so the panel and the generator always
// agree. The main window implements it; tests give a fake.
class FrontPanelActions {
 public:
  // The range selected now: 1 "0.05Hz", 2 "0.5Hz", 3 "10Hz", 4 "100Hz", 5 "1kHz", 6 "10k",
  // 7 "100k", 8 "1M".
  virtual int rangeCode() const = 0;

  // Presses the range button of rangeCode and runs its handler. With carriedFrequency, that
  // frequency (in hertz or the range's unit, as the panel holds it) is what the range takes
  // along by decades; otherwise the one the panel holds.
  virtual void pressRange(int rangeCode, std::optional<double> carriedFrequency) = 0;

  // Puts the range button of rangeCode down and takes the range's unit, limits and decimals,
  // without applying anything: the caller sets the values in the new unit and applies once.
  virtual void selectRange(int rangeCode) = 0;

  // Puts the Sine, Sqr or Tri button down (the output on) or up and runs its handler.
  virtual void setWaveformButton(WaveformKind waveform, bool down) = 0;

  // Releases every waveform button, Sweep included, stops the sweep's progress bar and sends the
  // output off.
  virtual void switchOutputOff() = 0;

  // Leaves sweep mode as the sweep toggle does when it goes up.
  virtual void leaveSweepMode() = 0;

  // Shows sweep mode for remote control: the toggle and the Sweep button down, the other waveform
  // buttons up, the sweep panel with readoutText instead of the frequency readout, the output on.
  // Nothing is sent until startSweep().
  virtual void showRemoteSweep(const std::string& readoutText) = 0;

  // Writes the sweep fields: start and stop in hertz, the time in seconds.
  virtual void setSweepFields(double startHertz, double stopHertz, double seconds) = 0;

  // The sweep panel's entry fields: start and stop in hertz, the time in seconds.
  enum class SweepField { Start, Stop, Time };

  // A sweep field's text as the panel shows it.
  virtual std::string sweepFieldText(SweepField field) const = 0;

  // Writes a sweep field's text; nothing is sent until the sweep starts again.
  virtual void setSweepFieldText(SweepField field, const std::string& text) = 0;

  // The sweep's spacing: true while Log is down, false while Lin is.
  virtual bool logarithmicSweep() const = 0;

  // Puts Log (logarithmic) or Lin down without their click: nothing is sent until the sweep
  // starts again.
  virtual void setLogarithmicSweep(bool logarithmic) = 0;

  // "Start Sweep": reads the sweep fields and runs the sweep.
  virtual void startSweep() = 0;

  // Whether Stop Sweep is down: the sweep holds where it is.
  virtual bool sweepHeld() const = 0;

  // Puts Stop Sweep down or up and runs its click: the sweep holds or goes on at once.
  virtual void holdSweep(bool held) = 0;

  // Lets Stop Sweep up without its click: nothing is sent, the next sweep starts unheld.
  virtual void releaseSweepHold() = 0;

  // Puts the Sweep button down and runs its handler, as a click on it does.
  virtual void pressSweepButton() = 0;

  // The library waveform loaded into the tables becomes the waveform, with the output on.
  // Nothing is sent until applyNow().
  virtual void selectLibraryWaveform() = 0;

  // Frequency (in the range's unit), offset and amplitude, the sliders following; nothing is
  // sent until the next apply.
  virtual void setValues(double frequency, double offset, double amplitude) = 0;

  // The apply step now: what the panel shows goes to the generator.
  virtual void applyNow() = 0;

 protected:
  ~FrontPanelActions() = default;
};

}  // namespace fgx01
