/*
 * Opens the number entries over the readouts and commits them on Enter. A commit reads the text,
 * checks or limits it, stores it in state_, moves the matching slider, closes the entry and emits
 * one notice, empty when there is nothing to tell. A frequency is applied at once, while
 * amplitude, RMS and offset wait for the deferred apply. The sweep fields are different: they stay
 * open, are read together by read_edit34() and restart the sweep.
 */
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
#include "engine/tform1_fgen.h"
#include "generator/entry_messages.h"
#include "generator/generator_limits.h"
#include "generator/readout_texts.h"
#include "generator/slider_positions.h"
#include "widgets/image_widget.h"

using namespace fgx01;

namespace {

constexpr int kEnterKey = 13;
constexpr long double kRangeTolerance = 1e-9L;

std::optional<long double> numberIn(const QLineEdit* edit) {
  return readNumberText(edit->text().toStdString());
}

// The typed text as a notice quotes it; empty when nothing was typed, which is no mistake to tell.
std::string typedText(const QLineEdit* edit) {
  return edit->text().trimmed().toStdString();
}

std::string withoutTrailingBlanks(std::string text) {
  // For a text of blanks alone find_last_not_of() returns npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

QString notice(const std::string& text) {
  return QString::fromStdString(text);
}

// An opened entry holds the current value, all of it selected, so that typing replaces it as in
// any edit box that has just received the focus.
void openEntry(QLineEdit* edit, const QString& value) {
  edit->setText(value);
  edit->selectAll();
}

long double clampAmplitude(long double volts) {
  // The two limits are returned as they stand, so a caller can tell a limited value by comparing
  // the result with what it passed in.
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
  // QLocale() is the application's default locale.
  return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

void TForm1_fgen::Image5Click() {
  // In sweep mode there is no single frequency to edit, and the apply step does not paint this
  // readout either.
  if (state_.waveformKind == WaveformKind::Sweep) return;
  emit entryNotice({});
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
  emit entryNotice({});
  c_.Edit7->show();
  openEntry(c_.Edit7, QString::fromStdString(amplitudeEntryText(state_.amplitudeSetting)));
  if (c_.window->isVisible()) c_.Edit7->setFocus();
}

void TForm1_fgen::Image1Click() {
  emit entryNotice({});
  c_.Edit8->show();
  openEntry(c_.Edit8, QString::fromStdString(rmsReadoutText(state_.amplitudeSetting)));
  if (c_.window->isVisible()) c_.Edit8->setFocus();
}

void TForm1_fgen::Image7Click() {
  emit entryNotice({});
  c_.Edit6->show();
  openEntry(c_.Edit6, QString::fromStdString(offsetEntryText(state_.offsetCode)));
}

void TForm1_fgen::Edit1KeyDown(int key) {
  if (key != kEnterKey) return;
  const std::optional<long double> value = numberIn(c_.Edit1);
  const std::string typed = typedText(c_.Edit1);
  std::string refusal;
  // Built before anything changes, so the message quotes the frequency that stays in force. An
  // empty entry gives no message and just closes.
  if (!value && !typed.empty()) {
    refusal =
        notANumberMessage(typed, "frequency",
                          withoutTrailingBlanks(frequencyReadoutText(
                              state_.frequencySetting, state_.readoutDecimals, state_.unitText)));
  }
  // A number outside the range is refused, not limited. The tolerance is for a typed minimum whose
  // long double value falls just below the stored one; the top is compared exactly.
  if (value && *value >= state_.rangeMinimum - kRangeTolerance && *value <= state_.rangeMaximum) {
    state_.frequencySetting = static_cast<double>(*value);
    moveSliderKeepingValue(
        c_.TrackBar4, frequencySliderPosition(*value, state_.rangeMinimum, state_.rangeMaximum),
        state_.frequencySetting);
    c_.Edit1->hide();
    c_.Edit5->hide();
    c_.Image5->show();
    // Painted after the slider has moved, because the slider's handler paints this readout with
    // the value of its position.
    paintFrequencyReadout();
    // Set before Timer8Timer(), which would otherwise take its level-only path when a level change
    // is pending.
    state_.frequencyChanged = true;
    processEvents();
    Timer8Timer();
  } else if (value) {
    refusal = frequencyOutsideRangeMessage(typed, state_.rangeCode, systemDecimalSeparator());
  }
  closeFrequencyEntry();
  emit entryNotice(notice(refusal));
}

// Image5 is hidden while the entry is open, so the number, its unit and the readout have to change
// over together.
void TForm1_fgen::closeFrequencyEntry() {
  c_.Edit1->hide();
  c_.Edit5->hide();
  c_.Image5->show();
}

void TForm1_fgen::cancelEntry(QLineEdit* entry) {
  // A commit hides the entry first, so a focus loss that follows from it ends here and does not
  // wipe the notice with an empty one.
  if (entry->isHidden()) return;
  if (entry == c_.Edit1) {
    closeFrequencyEntry();
  } else {
    entry->hide();
  }
  emit entryNotice({});
}

// The handler numbers do not match the boxes: this one commits the amplitude typed in Edit7, and
// Edit5KeyDown() commits the offset typed in Edit6.
void TForm1_fgen::Edit6KeyDown(int key) {
  if (key != kEnterKey) return;
  const std::string typed = typedText(c_.Edit7);
  std::string refusal;
  if (const std::optional<long double> value = numberIn(c_.Edit7)) {
    state_.amplitudeSetting = static_cast<double>(clampAmplitude(*value));
    // Compared as long double, before the narrowing to double, so that mere rounding is not
    // reported as a limit.
    if (clampAmplitude(*value) != *value) {
      refusal = amplitudeLimitedMessage(typed, state_.amplitudeSetting);
    }
    c_.Label29->setText(QStringLiteral("Vpp"));
    moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                           state_.amplitudeSetting);
    // This has to follow the slider move, whose handler paints the amplitude rounded to the
    // slider's step.
    c_.Image8->paintText({2, 0},
                         QString::fromStdString(amplitudeReadoutText(state_.amplitudeSetting)));
    c_.Edit7->hide();
    processEvents();
  } else if (!typed.empty()) {
    refusal = notANumberMessage(typed, "amplitude", amplitudeVppText());
  }
  c_.Edit7->hide();
  processEvents();
  // The RMS value holds for the sine only, so its panel is shown and repainted for that waveform
  // and hidden for the others.
  refreshRmsVisibility();
  startDeferredApply();
  emit entryNotice(notice(refusal));
}

std::string TForm1_fgen::amplitudeVppText() const {
  return amplitudeEntryText(state_.amplitudeSetting) + " Vpp";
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
  const std::string typed = typedText(c_.Edit8);
  std::string refusal;
  if (const std::optional<long double> value = numberIn(c_.Edit8)) {
    // For a sine the peak-to-peak voltage is 2 times the square root of 2 times the RMS voltage,
    // so an entry of 1 gives about 2.828 Vpp. The limits apply to that result, not to the typed
    // number.
    const long double unlimited = std::sqrt(2.0L) * 2 * *value;
    state_.amplitudeSetting = static_cast<double>(clampAmplitude(unlimited));
    if (clampAmplitude(unlimited) != unlimited) {
      refusal = rmsLimitedMessage(typed, unlimited, state_.amplitudeSetting);
    }
    c_.Label29->setText(QStringLiteral("Vpp"));
    c_.Image8->paintText({2, 0},
                         QString::fromStdString(amplitudeReadoutText(state_.amplitudeSetting)));
    paintRmsReadout();
    c_.Edit8->hide();
    processEvents();
    // The readouts are already painted here, so the handler must not take the slider's value: it
    // would repaint 2.828 as 2.8. With sliderFollow off it paints the stored amplitude. The flag
    // has to be set again afterwards, or dragging the slider would change nothing.
    state_.sliderFollow = false;
    moveSliderKeepingValue(c_.TrackBar7, amplitudeSliderPosition(state_.amplitudeSetting),
                           state_.amplitudeSetting);
    state_.sliderFollow = true;
  } else if (!typed.empty()) {
    refusal = notANumberMessage(typed, "amplitude", amplitudeVppText());
  }
  c_.Edit8->hide();
  processEvents();
  startDeferredApply();
  emit entryNotice(notice(refusal));
}

void TForm1_fgen::Edit5KeyDown(int key) {
  if (key != kEnterKey) return;
  const std::string typed = typedText(c_.Edit6);
  std::string refusal;
  if (std::optional<long double> value = numberIn(c_.Edit6)) {
    // Limited before the conversion to a code, with the same full scale on both sides of zero.
    const long double volts = std::clamp(*value, -kOffsetFullScaleVolts, kOffsetFullScaleVolts);
    if (volts != *value) refusal = offsetLimitedMessage(typed, volts);
    c_.Image7->paintText({4, 0}, QString::fromStdString(fixedPoint(volts, 2) + "  "));
    state_.offsetCode = offsetCodeFromVolts(volts);
    c_.Edit6->hide();
    processEvents();
    c_.TrackBar6->setValue(offsetSliderPosition(state_.offsetCode));
  } else if (!typed.empty()) {
    // Quotes the offset still in force, since unreadable text leaves offsetCode alone.
    refusal = notANumberMessage(typed, "offset",
                                withoutTrailingBlanks(offsetReadoutText(state_.offsetCode)) + " V");
  }
  c_.Edit6->hide();
  processEvents();
  // Set here as well as in the slider's handler, because setValue() with an unchanged position
  // does not run that handler.
  state_.levelChanged = true;
  startDeferredApply();
  emit entryNotice(notice(refusal));
}

// Enter in any of the three sweep fields commits all three, so values typed in the other two are
// taken along.
void TForm1_fgen::Edit3KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

void TForm1_fgen::Edit4KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

void TForm1_fgen::Edit9KeyDown(int key) {
  if (key == kEnterKey) read_edit34();
}

// Also called by a range change in sweep mode. The start may lie above the stop, since each field
// is limited on its own and their order is not checked.
void TForm1_fgen::read_edit34() {
  state_.sweepRunning = true;
  c_.StopSweep->setChecked(false);
  c_.Bar1->setValue(0);
  const char separator = systemDecimalSeparator();
  const long double start = sweepFieldValue(c_.Edit3, kFrequencyMaximumHz);
  // The value used is written back, so the box shows what the sweep really takes: unreadable text
  // turns into 1.
  c_.Edit3->setText(QString::fromStdString(generalFormat(start, separator)));
  state_.sweepStartFrequency = static_cast<double>(start);
  const long double stop = sweepFieldValue(c_.Edit4, kFrequencyMaximumHz);
  c_.Edit4->setText(QString::fromStdString(generalFormat(stop, separator)));
  state_.sweepStopFrequency = static_cast<double>(stop);
  const long double time = sweepFieldValue(c_.Edit9, kSweepTimeMaximumSeconds);
  c_.Edit9->setText(QString::fromStdString(generalFormat(time, separator)));
  state_.sweepTime = static_cast<double>(time);
  // Keeps the apply step off its level-only path, where timer77() would send no frequency packet.
  state_.frequencyChanged = true;
  processEvents();
  Timer8Timer();
  // Started after the apply step, so the sweep timer begins with the new values in place.
  c_.Timer91->start();
}
