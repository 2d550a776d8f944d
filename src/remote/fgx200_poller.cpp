#include "remote/fgx200_poller.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "core/number_format.h"
#include "engine/readout_texts.h"
#include "engine/tform1_fgen.h"
#include "remote/remote_slots.h"
#include "remote/remote_values.h"
#include "remote/shared_block.h"
#include "waveforms/sweep_toggle.h"

namespace {

constexpr int kPollIntervalMs = 50;

QString generalText(double value) {
  return QString::fromStdString(generalFormat(value, systemDecimalSeparator()));
}

}  // namespace

Fgx200Poller::Fgx200Poller(SharedBlock& block, TForm1_fgen& engine,
                           TBtnBottomDlg1_fgen& sweepToggle, QAbstractButton* startSweep,
                           std::function<bool(const QString&)> loadLibrary, QObject* parent)
    : QObject(parent),
      block_(block),
      engine_(engine),
      sweepToggle_(sweepToggle),
      startSweep_(startSweep),
      loadLibrary_(std::move(loadLibrary)) {
  Timer5.setInterval(kPollIntervalMs);
  connect(&Timer5, &QTimer::timeout, this, &Fgx200Poller::Timer5Timer);
}

void Fgx200Poller::Timer5Timer() {
  Timer5.stop();
  const std::int32_t control = block_.get(remote_slots::kControl);
  const std::int32_t function = block_.get(remote_slots::kFunction);
  const std::int32_t frequency = block_.get(remote_slots::kFrequency);
  const std::int32_t amplitude = block_.get(remote_slots::kAmplitude);
  const std::int32_t offset = block_.get(remote_slots::kOffset);
  const std::int32_t sweepStop = block_.get(remote_slots::kSweepStop);
  const std::int32_t sweepTime = block_.get(remote_slots::kSweepTime);

  if (function == 0) {
    pollDirect(frequency, amplitude, offset);
  } else {
    directMemory_ = {};
    if (function == remote_slots::kLibraryFunction) {
      LibraryFileName = QFile::decodeName(QByteArray::fromStdString(remoteLibraryFileName(block_)));
    }
    const bool holdStarts = control == remote_slots::kHoldControlWord &&
                            previousControlWord_ != remote_slots::kHoldControlWord;
    if (!holdStarts) {
      if (control == remote_slots::kOutputOffControlWord &&
          previousControlWord_ != remote_slots::kOutputOffControlWord) {
        releaseBasicWaveforms();
        const FrontPanelControls& c = engine_.controls();
        c.GrSpeedButton14->setChecked(false);
        // As when Sweep is released by hand: a held output shows no running sweep.
        c.Timer91->stop();
        c.Bar1->setValue(0);
        engine_.state().outputOff = true;
        engine_.Disable();
        functionMemory_[0] = 0;
      }
      const std::array<std::int32_t, 4> requested{function, frequency, amplitude, offset};
      if (control != remote_slots::kOutputOffControlWord && requested != functionMemory_) {
        releaseFunction(functionMemory_[0]);
        functionMemory_ = requested;
        applyFunction(remoteFunction(function), frequency / 1000.0, amplitude / 1000.0,
                      offset / 1000.0, sweepStop / 1000.0, sweepTime / 1000.0);
      }
    }
    previousControlWord_ = control;
  }
  Timer5.start();
  block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
}

void Fgx200Poller::pollDirect(std::int32_t frequency, std::int32_t amplitude, std::int32_t offset) {
  const std::array<std::int32_t, 3> requested{frequency, amplitude, offset};
  if (requested == directMemory_) return;
  engine_.set_fg(limitRemoteFrequency(frequency / 1000.0), limitRemoteOffset(offset / 1000.0),
                 limitRemoteAmplitude(amplitude / 1000.0));
  engine_.Timer8Timer();
  directMemory_ = requested;
}

void Fgx200Poller::runHandler(QAbstractButton* button, bool down) {
  button->setChecked(down);
  emit button->clicked(down);
}

void Fgx200Poller::releaseBasicWaveforms() {
  const FrontPanelControls& c = engine_.controls();
  for (QAbstractButton* button : {c.GrSpeedButton11, c.GrSpeedButton12, c.GrSpeedButton13}) {
    button->setChecked(false);
  }
}

void Fgx200Poller::releaseFunction(std::int32_t function) {
  const FrontPanelControls& c = engine_.controls();
  switch (function) {
    case 1:
      runHandler(c.GrSpeedButton11, false);
      break;
    case 2:
      runHandler(c.GrSpeedButton12, false);
      break;
    case 3:
      runHandler(c.GrSpeedButton13, false);
      break;
    case remote_slots::kSweepFunction:
      sweepToggle_.SpeedButton3->setChecked(false);
      sweepToggle_.SpeedButton3Click();
      break;
    default:
      break;
  }
}

void Fgx200Poller::applyFunction(int function, double hertz, double amplitude, double offset,
                                 double stopHertz, double seconds) {
  const FrontPanelControls& c = engine_.controls();
  GeneratorState& state = engine_.state();
  if (function == remote_slots::kSweepFunction) {
    sweepToggle_.SpeedButton3->setChecked(true);
    releaseBasicWaveforms();
    // The panel shows the sweep: its Sweep button down, the sweep fields enabled.
    c.GrSpeedButton14->setChecked(true);
    c.TrackBar4->hide();
    c.Panel7->show();
    engine_.paintSweepText(QString::fromStdString(remoteSweepReadoutText()));
    state.outputOff = false;
    c.Edit3->setText(generalText(hertz));
    c.Edit4->setText(generalText(stopHertz));
    c.Edit9->setText(generalText(seconds));
    state.waveformKind = WaveformKind::Sweep;
    if (hertz >= kRemoteKilohertzFromHz) hertz = hertz / 1000;
    if (stopHertz < kRemoteMillihertzBelowHz) hertz = hertz * 1000;
    engine_.set_fg(hertz, limitRemoteOffset(offset), limitRemoteAmplitude(amplitude));
    emit startSweep_->clicked(false);
    return;
  }

  QAbstractButton* const rangeButtons[] = {c.GrSpeedButton10, c.GrSpeedButton9, c.GrSpeedButton8,
                                           c.GrSpeedButton7,  c.GrSpeedButton6, c.GrSpeedButton5,
                                           c.GrSpeedButton4,  c.GrSpeedButton3};
  emit rangeButtons[remoteRangeCode(hertz) - 1]->clicked(true);
  engine_.set_fg(limitRemoteFrequency(hertz), limitRemoteOffset(offset),
                 limitRemoteAmplitude(amplitude));
  state.outputOff = false;
  if (function != remote_slots::kLibraryFunction) {
    QAbstractButton* const waveformButtons[] = {c.GrSpeedButton11, c.GrSpeedButton12,
                                                c.GrSpeedButton13};
    runHandler(waveformButtons[function - 1], true);
    return;
  }
  if (loadLibrary_ && loadLibrary_(LibraryFileName)) {
    releaseBasicWaveforms();
    c.TrackBar4->show();
    state.outputOff = false;
    state.waveformKind = WaveformKind::Library;
    QCoreApplication::processEvents();
  }
  engine_.Timer8Timer();
}
