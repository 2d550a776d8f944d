/*
 * Replaces the front panel for code that works through FrontPanelActions. Actions append a line of
 * text to one shared record, so the order across different actions can be compared as a list of
 * strings. Queries add no line and answer from public fields, which a test may preset and which
 * some of the actions update.
 */
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "generator/front_panel_actions.h"

namespace fgx01 {

// Records the front-panel actions it is asked for, one line each, so that a test can check which
// buttons the runner or the poller chose and in which order, without a main window.
class FakeFrontPanelActions : public FrontPanelActions {
 public:
  std::vector<std::string> calls;
  // The state the queries answer from. take() leaves it as it is.
  int selectedRange = 5;
  bool logarithmic = false;
  bool held = false;
  // Indexed by the numeric value of SweepField, which therefore has to stay within 0 to 2.
  std::array<std::string, 3> sweepFields{"1000", "10000", "10"};

  int rangeCode() const override { return selectedRange; }
  // The carried frequency shows only when one is given: pressRange(3, 700000.0) records
  // "pressRange 3 carrying 700000", and std::nullopt records "pressRange 3".
  void pressRange(int rangeCode, std::optional<double> carriedFrequency) override {
    selectedRange = rangeCode;
    calls.push_back("pressRange " + std::to_string(rangeCode) +
                    (carriedFrequency ? " carrying " + number(*carriedFrequency) : ""));
  }
  void selectRange(int rangeCode) override {
    selectedRange = rangeCode;
    calls.push_back("selectRange " + std::to_string(rangeCode));
  }
  void setWaveformButton(WaveformKind waveform, bool down) override {
    calls.push_back("setWaveformButton " + std::to_string(static_cast<int>(waveform)) +
                    (down ? " down" : " up"));
  }
  void switchOutputOff() override { calls.push_back("switchOutputOff"); }
  void leaveSweepMode() override { calls.push_back("leaveSweepMode"); }
  void showRemoteSweep(const std::string& readoutText) override {
    calls.push_back("showRemoteSweep " + readoutText);
  }
  // Recorded only. sweepFieldText() goes on answering from sweepFields, which setSweepFieldText()
  // or the test itself changes.
  void setSweepFields(double startHertz, double stopHertz, double seconds) override {
    calls.push_back("setSweepFields " + number(startHertz) + " " + number(stopHertz) + " " +
                    number(seconds));
  }
  std::string sweepFieldText(SweepField field) const override {
    return sweepFields[static_cast<std::size_t>(field)];
  }
  void setSweepFieldText(SweepField field, const std::string& text) override {
    sweepFields[static_cast<std::size_t>(field)] = text;
    calls.push_back("setSweepFieldText " + std::to_string(static_cast<int>(field)) + " " + text);
  }
  bool logarithmicSweep() const override { return logarithmic; }
  void setLogarithmicSweep(bool on) override {
    logarithmic = on;
    calls.push_back(on ? "setLogarithmicSweep on" : "setLogarithmicSweep off");
  }
  void startSweep() override { calls.push_back("startSweep"); }
  bool sweepHeld() const override { return held; }
  void holdSweep(bool on) override {
    held = on;
    calls.push_back(on ? "holdSweep on" : "holdSweep off");
  }
  // Leaves the same state as holdSweep(false) but a different line, so a test can tell which of
  // the two was called.
  void releaseSweepHold() override {
    held = false;
    calls.push_back("releaseSweepHold");
  }
  void pressSweepButton() override { calls.push_back("pressSweepButton"); }
  void selectLibraryWaveform() override { calls.push_back("selectLibraryWaveform"); }
  void setValues(double frequency, double offset, double amplitude) override {
    calls.push_back("setValues " + number(frequency) + " " + number(offset) + " " +
                    number(amplitude));
  }
  void applyNow() override { calls.push_back("applyNow"); }

  // Hands over what was recorded so far and starts a new record.
  std::vector<std::string> take() {
    // Swapping with an empty vector hands the lines over without copying and leaves calls empty
    // for the next step.
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

 private:
  // Ten significant digits without trailing zeros keep the expected lines short: 1000.0 gives
  // "1000" and 0.5 gives "0.5", where std::to_string would give "1000.000000". The longest result,
  // with sign, point and exponent, fits well within 32 characters.
  static std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
  }
};

}  // namespace fgx01
