/*
 * Turns one poll's reading of the shared block into a list of front-panel steps, then carries such
 * a list out. readFgx200Slots() takes the reading, Fgx200Decision::decide() compares it with the
 * commands it remembers and returns steps for what has changed, and performRemoteSteps() calls the
 * panel for each step in order. Deciding touches no panel, so a caller can look at the steps first
 * and call refuseLast() instead of performing them. decide() changes its memories as it runs, so
 * the polls must reach it in order.
 */
#include "remote/fgx200_decision.h"

#include <optional>

#include "generator/front_panel_actions.h"
#include "generator/readout_texts.h"
#include "remote/remote_slots.h"
#include "remote/remote_values.h"
#include "remote/shared_block.h"

namespace fgx01 {

namespace {

using Action = RemotePanelStep::Action;

RemotePanelStep step(Action action) {
  return {.action = action};
}

// What a, b and c stand for depends on the action: frequency, offset and amplitude for SetValues,
// but start, stop and seconds for SetSweepFields.
RemotePanelStep values(Action action, double a, double b, double c) {
  return {.action = action, .values = {a, b, c}};
}

RemotePanelStep waveformButton(WaveformKind waveform, bool down) {
  return {.action = Action::SetWaveformButton, .waveform = waveform, .down = down};
}

RemotePanelStep withText(Action action, std::string text) {
  return {.action = action, .text = std::move(text)};
}

}  // namespace

Fgx200Snapshot readFgx200Slots(SharedBlock& block) {
  Fgx200Snapshot read;
  block.batch([&read](SharedBlock::Slots& slots) {
    read.control = slots.get(remote_slots::kControl);
    read.function = slots.get(remote_slots::kFunction);
    read.frequency = slots.get(remote_slots::kFrequency);
    read.amplitude = slots.get(remote_slots::kAmplitude);
    read.offset = slots.get(remote_slots::kOffset);
    read.sweepStop = slots.get(remote_slots::kSweepStop);
    read.sweepTime = slots.get(remote_slots::kSweepTime);
    // Cleared before the test so that, should the lambda run more than once, a name from an
    // earlier run cannot stay beside a function that has none.
    read.libraryName.clear();
    if (read.function == remote_slots::kLibraryFunction) {
      read.libraryName =
          remoteLibraryFileName([&slots](std::size_t slot) { return slots.get(slot); });
    }
  });
  return read;
}

RemotePanelSteps Fgx200Decision::decide(const Fgx200Snapshot& slots) {
  RemotePanelSteps steps;
  // Saved before anything can change it, so refuseLast() after a poll without steps changes
  // nothing.
  panelFunctionBefore_ = panelFunction_;
  // Function 0 sets values without touching a waveform button. It returns before the control word
  // is looked at or remembered, and functionMemory_ stays as it was.
  if (slots.function == 0) {
    decideDirect(slots, steps);
    return steps;
  }
  // Forgets the direct values, so that going back to function 0 sends them again even if
  // unchanged. The reset value is three zeros, so a direct request of 0, 0, 0 counts as already
  // done.
  directMemory_ = {};
  if (slots.function == remote_slots::kLibraryFunction) libraryName_ = slots.libraryName;
  const std::int32_t control = slots.control;
  // True only at the first poll that sees the hold word. That poll asks for nothing but still
  // stores the word at the end, so the next one finds it in previousControlWord_ and goes on to
  // compare and apply the slots.
  const bool holdStarts = control == remote_slots::kHoldControlWord &&
                          previousControlWord_ != remote_slots::kHoldControlWord;
  if (!holdStarts) {
    // Acts on the change to the output-off word, not at every poll that still shows it. Function
    // is not 0 here, so the 0 put in functionMemory_ makes the next command under another control
    // word count as new, even with the same slots.
    if (control == remote_slots::kOutputOffControlWord &&
        previousControlWord_ != remote_slots::kOutputOffControlWord) {
      steps.push_back(step(Action::SwitchOutputOff));
      functionMemory_[0] = 0;
      panelFunction_ = 0;
    }
    const std::array<std::int32_t, 4> requested{slots.function, slots.frequency, slots.amplitude,
                                                slots.offset};
    // A change in any of the four slots repeats the whole command. With function 1 held and only
    // the frequency changed, the steps are button 1 up, range, values, button 1 down. The release
    // must come before panelFunction_ takes the new number.
    if (control != remote_slots::kOutputOffControlWord && requested != functionMemory_) {
      releaseFunction(panelFunction_, steps);
      functionMemory_ = requested;
      panelFunction_ = slots.function;
      applyFunction(slots, steps);
    }
  }
  previousControlWord_ = control;
  return steps;
}

// If function 1 is held and a command for function 2 is refused, this puts 1 back, so the next
// command releases button 1 and not button 2, which was never pressed.
void Fgx200Decision::refuseLast() {
  panelFunction_ = panelFunctionBefore_;
}

void Fgx200Decision::decideDirect(const Fgx200Snapshot& slots, RemotePanelSteps& steps) {
  const std::array<std::int32_t, 3> requested{slots.frequency, slots.amplitude, slots.offset};
  if (requested == directMemory_) return;
  // The slots come as frequency, amplitude, offset, but the step wants offset before amplitude.
  // Dividing by 1000.0 keeps the fraction: a frequency slot of 1500 becomes 1.5 Hz.
  steps.push_back(values(Action::SetValues, limitRemoteFrequency(slots.frequency / 1000.0),
                         limitRemoteOffset(slots.offset / 1000.0),
                         limitRemoteAmplitude(slots.amplitude / 1000.0)));
  steps.push_back(step(Action::ApplyNow));
  directMemory_ = requested;
}

// Takes the slot's own number, not the one remoteFunction() makes of it. Numbers outside the
// cases, the library function among them, add no step.
void Fgx200Decision::releaseFunction(std::int32_t function, RemotePanelSteps& steps) {
  switch (function) {
    case 1:
    case 2:
    case 3:
      steps.push_back(waveformButton(static_cast<WaveformKind>(function), false));
      break;
    case remote_slots::kSweepFunction:
      steps.push_back(step(Action::LeaveSweepMode));
      break;
    default:
      break;
  }
}

void Fgx200Decision::applyFunction(const Fgx200Snapshot& slots, RemotePanelSteps& steps) const {
  const int function = remoteFunction(slots.function);
  double hertz = slots.frequency / 1000.0;
  const double amplitude = limitRemoteAmplitude(slots.amplitude / 1000.0);
  const double offset = limitRemoteOffset(slots.offset / 1000.0);
  // The sweep fields must be pushed while hertz still holds the start frequency in hertz, because
  // the lines after them rescale it for SetValues. A slot of 50000000 goes into the fields as
  // 50000, and into SetValues as 50 if that reaches kRemoteKilohertzFromHz. The second test looks
  // at the stop frequency, not the start.
  if (function == remote_slots::kSweepFunction) {
    const double stopHertz = slots.sweepStop / 1000.0;
    steps.push_back(withText(Action::ShowRemoteSweep, remoteSweepReadoutText()));
    steps.push_back(values(Action::SetSweepFields, hertz, stopHertz, slots.sweepTime / 1000.0));
    if (hertz >= kRemoteKilohertzFromHz) hertz = hertz / 1000;
    if (stopHertz < kRemoteMillihertzBelowHz) hertz = hertz * 1000;
    steps.push_back(values(Action::SetValues, hertz, offset, amplitude));
    steps.push_back(step(Action::StartSweep));
    return;
  }

  // The range is chosen from the frequency as requested; the limit is applied only to the value
  // set after it.
  steps.push_back({.action = Action::PressRange, .code = remoteRangeCode(hertz)});
  steps.push_back(values(Action::SetValues, limitRemoteFrequency(hertz), offset, amplitude));
  if (function != remote_slots::kLibraryFunction) {
    steps.push_back(waveformButton(static_cast<WaveformKind>(function), true));
    return;
  }
  steps.push_back(withText(Action::LoadLibrary, libraryName_));
  steps.push_back(step(Action::ApplyNow));
}

void performRemoteSteps(const RemotePanelSteps& steps, FrontPanelActions& panel,
                        const std::function<bool(const std::string&)>& loadLibrary) {
  for (const RemotePanelStep& step : steps) {
    // Bound for every step, though only SetValues and SetSweepFields use them; for the others they
    // are the default zeros.
    const auto& [a, b, c] = step.values;
    switch (step.action) {
      case Action::PressRange:
        panel.pressRange(step.code, std::nullopt);
        break;
      case Action::SetValues:
        panel.setValues(a, b, c);
        break;
      case Action::SetWaveformButton:
        panel.setWaveformButton(step.waveform, step.down);
        break;
      case Action::SwitchOutputOff:
        panel.switchOutputOff();
        break;
      case Action::LeaveSweepMode:
        panel.leaveSweepMode();
        break;
      case Action::ShowRemoteSweep:
        panel.showRemoteSweep(step.text);
        break;
      case Action::SetSweepFields:
        panel.setSweepFields(a, b, c);
        break;
      case Action::StartSweep:
        panel.startSweep();
        break;
      case Action::LoadLibrary:
        // A file that cannot be loaded switches nothing on: the panel shows no waveform then.
        if (loadLibrary && loadLibrary(step.text)) panel.selectLibraryWaveform();
        break;
      // Also runs after a library that did not load, since a failed LoadLibrary does not end the
      // loop.
      case Action::ApplyNow:
        panel.applyNow();
        break;
    }
  }
}

}  // namespace fgx01
