#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <optional>

#include "core/number_format.h"
#include "core/number_text.h"
#include "engine/generator_limits.h"
#include "engine/readout_texts.h"
#include "engine/slider_positions.h"
#include "engine/tform1_fgen.h"
#include "panel/image_widget.h"

using namespace fgx01;

namespace {

constexpr int kEnterKey = 13;
constexpr long double kRangeTolerance = 1e-9L;

std::optional<long double> numberIn(const QLineEdit* edit) {
  return readNumberText(edit->text().toStdString());
}

// An opened entry holds the current value, all of it selected, so that typing replaces it as in
// any edit box that has just received the focus.
void openEntry(QLineEdit* edit, const QString& value) {
  edit->setText(value);
  edit->selectAll();
}

long double clampAmplitude(long double volts) {
  if (volts < kPanelAmplitudeMinimum) return kPanelAmplitudeMinimum;
  if (volts > kPanelAmplitudeMaximum) return kPanelAmplitudeMaximum;
  return volts;
}

// A sweep field: unreadable text counts as 1, then the value is limited to 1..maximum.
long double sweepFieldValue(const QLineEdit* edit, long double maximum) {
  long double value = numberIn(edit).value_or(1);
  if (value == 0) value = 1;
  if (value > maximum) value = maximum;
  if (value < 1) value = 1;
  return value;
}

}  // namespace

char fgx01::systemDecimalSeparator() {
  return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

void TForm1_fgen::Image5Click() {
  if (state_.waveformKind == WaveformKind::Sweep) return;
  c_.Edit1->show();
  c_.Edit5->show();
  c_.Edit5->setText(QString::fromStdString(state_.unitText));
  // The unit's trailing blanks must not scroll its start out of the narrow box.
  c_.Edit5->setCursorPosition(0);
  c_.Image5->hide();
  openEntry(c_.Edit1, QString::fromStdString(
                          frequencyEntryText(state_.frequencySetting, systemDecimalSeparator())));
  if (c_.window->isVisible()) c_.Edit1->setFocus();
}

void TForm1_fgen::Image8Click() {
  c_.Edit7->show();
  openEntry(c_.Edit7, QString::fromStdString(amplitudeEntryText(state_.amplitudeSetting)));
  if (c_.window->isVisible()) c_.Edit7->setFocus();
}

void TForm1_fgen::Image1Click() {
  c_.Edit8->show();
  openEntry(c_.Edit8, QString::fromStdString(rmsReadoutText(state_.amplitudeSetting)));
  if (c_.window->isVisible()) c_.Edit8->setFocus();
}

void TForm1_fgen::Image7Click() {
  c_.Edit6->show();
  openEntry(c_.Edit6, QString::fromStdString(offsetEntryText(state_.offsetCode)));
}

void TForm1_fgen::Edit1KeyDown(int key) {
  if (key != kEnterKey) return;
  const std::optional<long double> value = numberIn(c_.Edit1);
  if (value && *value >= state_.rangeMinimum - kRangeTolerance && *value <= state_.rangeMaximum) {
    state_.frequencySetting = static_cast<double>(*value);
    moveSliderKeepingValue(
        c_.TrackBar4, frequencySliderPosition(*value, state_.rangeMinimum, state_.rangeMaximum),
        state_.frequencySetting);
    c_.Edit1->hide();
    c_.Edit5->hide();
    c_.Image5->show();
    paintFrequencyReadout();
    state_.frequencyChanged = true;
    processEvents();
    Timer8Timer();
  }
  c_.Edit1->hide();
  c_.Edit5->hide();
  c_.Image5->show();
}

void TForm1_fgen::Edit6KeyDown(int key) {
  if (key != kEnterKey) return;
  if (const std::optional<long double> value = numberIn(c_.Edit7)) {
    state_.amplitudeSetting = static_cast<double>(clampAmplitude(*value));
    c_.Label29->setText(QStringLiteral("Vpp"));
    moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                           state_.amplitudeSetting);
    c_.Image8->paintText({2, 0},
                         QString::fromStdString(amplitudeReadoutText(state_.amplitudeSetting)));
    c_.Edit7->hide();
    processEvents();
  }
  c_.Edit7->hide();
  processEvents();
  refreshRmsVisibility();
  startDeferredApply();
}

void TForm1_fgen::refreshRmsVisibility() {
  if (state_.waveformKind == WaveformKind::Sine) {
    c_.Panel13->show();
    c_.Label36->show();
    paintRmsReadout();
  } else {
    c_.Panel13->hide();
    c_.Label36->hide();
  }
}

void TForm1_fgen::Edit8KeyDown(int key) {
  if (key != kEnterKey) return;
  if (const std::optional<long double> value = numberIn(c_.Edit8)) {
    state_.amplitudeSetting = static_cast<double>(clampAmplitude(std::sqrt(2.0L) * 2 * *value));
    c_.Label29->setText(QStringLiteral("Vpp"));
    c_.Image8->paintText({2, 0},
                         QString::fromStdString(amplitudeReadoutText(state_.amplitudeSetting)));
    paintRmsReadout();
    c_.Edit8->hide();
    processEvents();
    state_.sliderFollow = false;
    moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                           state_.amplitudeSetting);
    state_.sliderFollow = true;
  }
  c_.Edit8->hide();
  processEvents();
  startDeferredApply();
}

void TForm1_fgen::Edit5KeyDown(int key) {
  if (key != kEnterKey) return;
  if (std::optional<long double> value = numberIn(c_.Edit6)) {
    const long double volts = std::clamp(*value, -kOffsetFullScaleVolts, kOffsetFullScaleVolts);
    c_.Image7->paintText({4, 0}, QString::fromStdString(fixedPoint(volts, 2) + "  "));
    state_.offsetCode = offsetCodeFromVolts(volts);
    c_.Edit6->hide();
    processEvents();
    c_.TrackBar6->setValue(offsetSliderPosition(state_.offsetCode));
  }
  c_.Edit6->hide();
  processEvents();
  state_.levelChanged = true;
  startDeferredApply();
}

void TForm1_fgen::Edit3KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

void TForm1_fgen::Edit4KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

void TForm1_fgen::Edit9KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

void TForm1_fgen::read_edit34() {
  state_.sweepRunning = true;
  c_.StopSweep->setChecked(false);
  c_.Bar1->setValue(0);
  const char separator = systemDecimalSeparator();
  const long double start = sweepFieldValue(c_.Edit3, kFrequencyMaximumHz);
  c_.Edit3->setText(QString::fromStdString(generalFormat(start, separator)));
  state_.sweepStartFrequency = static_cast<double>(start);
  const long double stop = sweepFieldValue(c_.Edit4, kFrequencyMaximumHz);
  c_.Edit4->setText(QString::fromStdString(generalFormat(stop, separator)));
  state_.sweepStopFrequency = static_cast<double>(stop);
  const long double time = sweepFieldValue(c_.Edit9, kSweepTimeMaximumSeconds);
  c_.Edit9->setText(QString::fromStdString(generalFormat(time, separator)));
  state_.sweepTime = static_cast<double>(time);
  state_.frequencyChanged = true;
  processEvents();
  Timer8Timer();
  c_.Timer91->start();
}
