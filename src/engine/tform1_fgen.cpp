/*
 * Turns button, slider and remote changes into state, and that state into readouts, a preview and
 * packets. Handlers write state_ and set levelChanged or frequencyChanged; buttons then run the
 * apply step Timer8Timer() at once, while sliders leave it to timer8_. The apply step repaints the
 * panel and, by the two flags, either sends the levels first or leaves the sending to laske(),
 * whose hooks include timer77() and timer99(). Moving a slider from code runs its handler too, so
 * the setting is put back afterwards.
 */
#include "engine/tform1_fgen.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <cmath>

#include "core/nearest.h"
#include "generator/generator_limits.h"
#include "generator/limit_cut_text.h"
#include "generator/slider_positions.h"
#include "preview/preview_curve.h"
#include "waveforms/laske.h"
#include "widgets/image_widget.h"

using namespace fgx01;

namespace {

constexpr int kDeferredApplyMs = 1000;
constexpr int kFrequencySliderTop = 90;
// "100k": the highest range the square wave is offered in.
constexpr int kSquareLimitRangeCode = 7;

}  // namespace

TForm1_fgen::TForm1_fgen(const FrontPanelControls& controls, HidLink& link, QObject* parent)
    : QObject(parent), c_(controls), link_(link), commands_(state_, link) {
  timer8_.setSingleShot(true);
  timer8_.setInterval(kDeferredApplyMs);
  connect(&timer8_, &QTimer::timeout, this, &TForm1_fgen::Timer8Timer);
  commands_.setLimitListener([this](const LimitedLevel& limited) { showLimitCut(limited); });
}

void TForm1_fgen::processEvents() {
  QCoreApplication::processEvents();
}

void TForm1_fgen::FormCreate() {
  state_ = GeneratorState{};
  timer8_.stop();
  prepareReadouts();
  tables_.SineTableValid = false;
  tables_.sine_count();
  // Set before the first apply step, so that the panel starts with the output off.
  state_.outputOff = true;
  Timer8Timer();
  // The start values are what a generator has before it hears anything.
  commands_.clearHeldBack();
}

void TForm1_fgen::sendPanelState() {
  commands_.clearHeldBack();
  // This pair of flags steers Timer8Timer() away from its level-only path.
  state_.levelChanged = false;
  state_.frequencyChanged = true;
  // With the output off the apply step sends levels only; a generator that has just appeared
  // needs the frequency too.
  if (state_.outputOff) commands_.Button2Click();
  Timer8Timer();
}

bool TForm1_fgen::deviceOpen() {
  if (!link_.deviceOpen()) commands_.noteHeldBack();
  return link_.deviceOpen();
}

void TForm1_fgen::FormClose() {
  commands_.sendCloseCommand();
}

void TForm1_fgen::Timer8Timer() {
  // An apply step called directly takes a waiting deferred one along, so the same change is not
  // applied twice.
  timer8_.stop();
  c_.Panel13->hide();
  c_.Label36->hide();
  const WaveformKind kind = state_.waveformKind;
  if (kind == WaveformKind::Sweep) {
    c_.Panel6->hide();
    c_.Panel8->hide();
    c_.Panel7->show();
  }
  if (kind == WaveformKind::Sine) {
    c_.Panel13->show();
    c_.Label36->show();
    paintRmsReadout();
  }
  if (kind != WaveformKind::Sweep) {
    c_.Panel6->hide();
    c_.Panel7->hide();
    c_.Panel8->hide();
    processEvents();
    // Read from state_ again instead of from kind, because a click handled by processEvents() just
    // above may have chosen another waveform.
    if (state_.waveformKind == WaveformKind::None) state_.outputOff = true;
  }
  paintOffsetReadout();
  paintAmplitudeReadout();
  if (state_.waveformKind != WaveformKind::Sweep) paintFrequencyReadout();
  // Only an amplitude or offset change on its own is sent as a level packet alone.
  const bool levelOnly = state_.levelChanged && !state_.frequencyChanged;
  // Cleared before laske(), so a frequency change that arrives while events are handled in there
  // keeps its flag for the next apply step.
  state_.frequencyChanged = false;
  // levelChanged stays set while laske() runs here, which makes timer77() return early and send no
  // frequency packet. The other branch clears it first, so there timer77() may send both packets.
  if (levelOnly) {
    asetus();
    laske();
    state_.levelChanged = false;
  } else {
    state_.levelChanged = false;
    laske();
  }
}

void TForm1_fgen::asetus() {
  // The count is compared before and after the send. If it moved, this very setting was cut and
  // showLimitCut() has stored it, so there is nothing to clear.
  const std::uint64_t cuts = commands_.limitCuts();
  commands_.asetus();
  if (commands_.limitCuts() != cuts || !cutSetting_) return;
  // The packets after a cut (the output flag, a frequency change) carry the same cut setting.
  const LevelSetting held{state_.amplitudeSetting, state_.offsetCode};
  if (commands_.limits().enabled && held == *cutSetting_) return;
  cutSetting_.reset();
  emit limitCleared();
}

void TForm1_fgen::applyLimits() {
  // With no frequency change pending, this flag makes the apply step call asetus() before anything
  // else.
  state_.levelChanged = true;
  Timer8Timer();
}

void TForm1_fgen::laske() {
  LaskeHooks hooks;
  hooks.showImage9 = [this] { c_.Image9->show(); };
  hooks.Curve = [this] { Curve(); };
  hooks.processEvents = &TForm1_fgen::processEvents;
  hooks.timer77 = [this] { timer77(); };
  hooks.timer99 = [this] { timer99(); };
  hooks.showImage5 = [this] {
    c_.Image5->show();
    c_.Image9->hide();
  };
  // The namespace is needed: a plain laske() would name this member function.
  fgx01::laske(tables_, state_, hooks);
}

void TForm1_fgen::Curve() {
  // The polyline of this moment, kept for drawing the picture again at another pixel ratio.
  c_.Image6->setDrawing([curve = previewPolyline(tables_, state_)](qreal devicePixelRatio) {
    QImage picture;
    drawPreview(picture, curve, devicePixelRatio);
    return picture;
  });
}

// Sends the frequency packet and then the levels. deviceOpen() is asked first because it also
// notes a held-back change, which must happen even when a pending level change would end the call
// anyway.
void TForm1_fgen::timer77() {
  if (!deviceOpen() || state_.levelChanged) return;
  state_.logarithmicSweep = c_.Log->isChecked();
  commands_.Button2Click();
  asetus();
}

void TForm1_fgen::timer99() {
  if (!deviceOpen()) return;
  state_.levelImage[4] = 0;
  timer66();
}

void TForm1_fgen::timer66() {
  if (!deviceOpen()) return;
  asetus();
}

// The button handlers set outputOff before they call this. The preview is redrawn even when no
// device is open.
void TForm1_fgen::Disable() {
  if (deviceOpen()) {
    state_.levelImage[2] = 0;
    state_.levelImage[4] = 0;
    timer66();
  }
  Curve();
}

// The codes fall from 8 to 1 through these handlers; SpeedButton9 stands between 4 and 5 because
// it selects code 5.
void TForm1_fgen::SpeedButton2Click() {
  selectRange(8);
}
void TForm1_fgen::SpeedButton3Click() {
  selectRange(7);
}
void TForm1_fgen::SpeedButton4Click() {
  selectRange(6);
}
void TForm1_fgen::SpeedButton9Click() {
  selectRange(5);
}
void TForm1_fgen::SpeedButton5Click() {
  selectRange(4);
}
void TForm1_fgen::SpeedButton6Click() {
  selectRange(3);
}
void TForm1_fgen::SpeedButton7Click() {
  selectRange(2);
}
void TForm1_fgen::SpeedButton8Click() {
  selectRange(1);
}

// The slider handler, set_fg() and the frequency entry all work against the limits copied here, so
// the row must be taken before a frequency in the new unit is set.
void TForm1_fgen::takeRangeRow(const FrequencyRange& range) {
  state_.rangeCode = range.code;
  state_.readoutDecimals = range.readoutDecimals;
  state_.rangeMinimum = range.minimum;
  state_.rangeMaximum = range.maximum;
  state_.unitText = range.unitText;
}

// The code must be one of the table's, as the row is used without a null check. The digits of the
// setting are kept and only its decade moves: in a range of 10 to 100, 2.5 becomes 25, and 4000
// becomes 400 and then 40.
void TForm1_fgen::selectRange(int rangeCode) {
  const FrequencyRange& range = *frequencyRange(rangeCode);
  takeRangeRow(range);

  double& frequency = state_.frequencySetting;
  // A setting that is not a positive number would never reach the range by decades.
  if (!(frequency > 0)) frequency = range.minimum;
  while (frequency < range.minimum) frequency *= 10;
  while (frequency > range.maximum) frequency /= 10;

  const long double multiple = static_cast<long double>(frequency) / range.minimum;
  const long double tolerance = rangeCode == 8 ? 2e-6L : 1e-6L;
  // A slider standing at an end stays at that end when the setting is a whole multiple of the new
  // minimum. With 100 at the top of 10 to 100, a change to 100 to 1000 leaves 100, which is the
  // new bottom; the slider still reads 90, so the setting becomes 1000. The slider must therefore
  // be read before it is moved below.
  if (std::fabs(multiple - nearest(multiple)) <= tolerance) {
    if (c_.TrackBar4->value() == kFrequencySliderTop) frequency = range.maximum;
    if (c_.TrackBar4->value() == 0) frequency = range.minimum;
  }
  moveSliderKeepingValue(c_.TrackBar4,
                         frequencySliderPosition(frequency, range.minimum, range.maximum),
                         state_.frequencySetting);
  state_.frequencyChanged = true;
  processEvents();
  // read_edit34() ends in Timer8Timer() itself, so both branches apply the new range.
  if (state_.waveformKind == WaveformKind::Sweep) {
    read_edit34();
  } else {
    Timer8Timer();
  }
}

void TForm1_fgen::takeRange(int rangeCode) {
  if (const FrequencyRange* range = frequencyRange(rangeCode)) takeRangeRow(*range);
}

void TForm1_fgen::moveToSquareLimit() {
  const FrequencyRange& range = *frequencyRange(kSquareLimitRangeCode);
  takeRangeRow(range);
  // Exactly the range's top: the slider-position rounding of a range change would land a slider
  // standing at 0 on the range's bottom, 10 kHz.
  state_.frequencySetting = range.maximum;
  moveSliderKeepingValue(c_.TrackBar4, kFrequencySliderTop, state_.frequencySetting);
  state_.frequencyChanged = true;
}

// setValue() can run the slider's handler, which overwrites the setting with the value of the
// position: 12.34 in a range of 10 to 100 would become 12 at position 2. The argument must refer
// to the state field itself, or the restored value would not reach it.
void TForm1_fgen::moveSliderKeepingValue(QSlider* slider, int position, double& value) {
  const double kept = value;
  slider->setValue(position);
  value = kept;
}

void TForm1_fgen::SpeedButton10Click() {
  selectBasicWaveform(c_.GrSpeedButton11, WaveformKind::Sine);
}
void TForm1_fgen::SpeedButton11Click() {
  selectBasicWaveform(c_.GrSpeedButton12, WaveformKind::Square);
}
void TForm1_fgen::SpeedButton12Click() {
  selectBasicWaveform(c_.GrSpeedButton13, WaveformKind::Triangle);
}

void TForm1_fgen::selectBasicWaveform(QAbstractButton* button, WaveformKind kind) {
  // A click that released the button switches the output off and keeps waveformKind as it was.
  if (!button->isChecked()) {
    state_.outputOff = true;
    Disable();
    return;
  }
  c_.TrackBar4->show();
  state_.outputOff = false;
  // The table is made ready before the apply step, which hands tables_ to laske().
  if (kind == WaveformKind::Square) {
    tables_.skew_count();
  } else {
    tables_.ensureSine();
  }
  state_.waveformKind = kind;
  state_.frequencyChanged = true;
  Timer8Timer();
}

void TForm1_fgen::SpeedButton1Click() {
  if (c_.GrSpeedButton14->isChecked()) {
    // sweepToggle_ starts as null, so setSweepToggle() must have been called before this button is
    // used. waveformKind is asked only afterwards, and the sweep timer starts only if it is then
    // Sweep.
    sweepToggle_->enterSweepMode();
    state_.outputOff = false;
    if (state_.waveformKind == WaveformKind::Sweep) {
      c_.Timer91->start();
      c_.Bar1->setValue(0);
    }
    return;
  }
  c_.Timer91->stop();
  c_.Bar1->setValue(0);
  state_.outputOff = true;
  Disable();
}

// Leaves a running timer alone, unlike the slider handlers, which restart the full 1000 ms with
// each movement.
void TForm1_fgen::startDeferredApply() {
  if (!timer8_.isActive()) timer8_.start();
}

void TForm1_fgen::TrackBar1Change() {
  timer8_.stop();
  const int position = c_.TrackBar4->value();
  // Each position adds a tenth of the range's minimum: in a range of 10 to 100, position 25 gives
  // 10 + 25 = 35 and position 90 gives 100. The top position is set to the maximum explicitly, so
  // it reaches the top whatever the ratio of the limits.
  double frequency = state_.rangeMinimum + position * state_.rangeMinimum / 10;
  if (frequency < state_.rangeMinimum) frequency = state_.rangeMinimum;
  if (frequency > state_.rangeMaximum) frequency = state_.rangeMaximum;
  if (position == kFrequencySliderTop) frequency = state_.rangeMaximum;
  state_.frequencySetting = frequency;
  state_.frequencyChanged = true;
  paintFrequencyReadout();
  timer8_.start();
}

void TForm1_fgen::TrackBar2Change() {
  timer8_.stop();
  // The slider counts from its top, so position 0 is code 255 and position 255 is code 0.
  state_.offsetCode = static_cast<std::uint8_t>(255 - c_.TrackBar6->value());
  paintOffsetReadout();
  state_.levelChanged = true;
  timer8_.start();
}

void TForm1_fgen::TrackBar3Change() {
  timer8_.stop();
  // The RMS entry clears sliderFollow while it moves this slider, so that its finer value is not
  // replaced by a step of 0.1.
  if (state_.sliderFollow) {
    // Position 25 gives 75 / 10 = 7.5. Position 100 would give 0 and is raised to the panel
    // minimum.
    double amplitude = (100 - c_.TrackBar7->value()) / 10.0;
    const double minimum = static_cast<double>(kPanelAmplitudeMinimum);
    if (amplitude < minimum) amplitude = minimum;
    state_.amplitudeSetting = amplitude;
  }
  paintAmplitudeReadout();
  // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while
  // the whole window is not shown.
  if (!c_.Panel13->isHidden()) paintRmsReadout();
  state_.levelChanged = true;
  timer8_.start();
}

// The frequency is in the current range's unit, so a new range has to be taken first. Nothing is
// applied here: the timer ends up stopped and the caller runs the apply step.
void TForm1_fgen::set_fg(double frequency, double offset, double amplitude) {
  timer8_.stop();
  state_.frequencySetting = frequency;
  state_.frequencyChanged = true;
  state_.amplitudeSetting = amplitude;
  // The callers limit the volts, so this gives offsetCodeFromVolts()'s code; anything beyond the
  // scale would wrap around in the byte here rather than be limited.
  const long double steps =
      static_cast<long double>(offset) * kOffsetCodeFullScaleSteps / kOffsetFullScaleVolts;
  const std::int64_t code = nearestClamped(steps, INT32_MIN, INT32_MAX) + kOffsetCodeZeroVolts;
  state_.offsetCode = static_cast<std::uint8_t>(code & 0xFF);
  // Written as a negation so that a NaN, which fails every comparison, also ends at the minimum.
  if (!(state_.frequencySetting >= state_.rangeMinimum))
    state_.frequencySetting = state_.rangeMinimum;
  if (state_.frequencySetting > state_.rangeMaximum) state_.frequencySetting = state_.rangeMaximum;
  followSliders();
}

void TForm1_fgen::followSliders() {
  moveSliderKeepingValue(
      c_.TrackBar4,
      frequencySliderPosition(state_.frequencySetting, state_.rangeMinimum, state_.rangeMaximum),
      state_.frequencySetting);
  moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                         state_.amplitudeSetting);
  // The offset slider has one position for each code of the byte, 0 to 255, so no finer value has
  // to be kept.
  c_.TrackBar6->setValue(offsetSliderPosition(state_.offsetCode));
  // The slider handlers start the deferred apply; the caller applies at once instead.
  timer8_.stop();
}

// Told inside the apply step, before the packet goes out: the sliders are moved without their
// handlers' effects (a pending change, a deferred apply), which the apply step deals with itself.
void TForm1_fgen::showLimitCut(const LimitedLevel& limited) {
  const bool levelChanged = state_.levelChanged;
  const bool applyPending = timer8_.isActive();
  moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                         state_.amplitudeSetting);
  c_.TrackBar6->setValue(offsetSliderPosition(state_.offsetCode));
  state_.levelChanged = levelChanged;
  // If an apply was already waiting it stays due, though a slider handler may have restarted its
  // full delay.
  if (!applyPending) timer8_.stop();
  paintAmplitudeReadout();
  paintOffsetReadout();
  if (!c_.Panel13->isHidden()) paintRmsReadout();
  cutSetting_ = limited.level;
  emit limitCut(QString::fromStdString(limitNotice(limited)));
}
