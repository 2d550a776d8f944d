/*
 * Switches the generator into and out of sweep mode through one checkable button. The enter and
 * leave methods set the button first and then run the shared handler, which picks its branch from
 * the checked state, mirrors it on the front panel and updates the engine's state.
 */
#include "windows/sweep_toggle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "engine/tform1_fgen.h"
#include "generator/readout_texts.h"

using namespace fgx01;

TBtnBottomDlg1_fgen::TBtnBottomDlg1_fgen(TForm1_fgen& engine, QWidget* parent)
    : QDialog(parent), SpeedButton3(new QToolButton(this)), engine_(engine) {
  setWindowTitle(QStringLiteral("More Waveforms"));
  SpeedButton3->setText(QStringLiteral("Sweep"));
  SpeedButton3->setCheckable(true);
}

void TBtnBottomDlg1_fgen::enterSweepMode() {
  SpeedButton3->setChecked(true);
  // setChecked does not emit clicked, so the handler is called directly.
  SpeedButton3Click();
}

void TBtnBottomDlg1_fgen::leaveSweepMode() {
  SpeedButton3->setChecked(false);
  SpeedButton3Click();
}

void TBtnBottomDlg1_fgen::SpeedButton3Click() {
  const FrontPanelControls& c = engine_.controls();
  GeneratorState& state = engine_.state();
  // The front panel's Sweep button shows the toggle's state, whoever moved the toggle.
  c.GrSpeedButton14->setChecked(SpeedButton3->isChecked());
  if (SpeedButton3->isChecked()) {
    c.GrSpeedButton11->setChecked(false);
    c.GrSpeedButton12->setChecked(false);
    c.GrSpeedButton13->setChecked(false);
    c.TrackBar4->hide();
    engine_.paintSweepText(QString::fromStdString(sweepReadoutText(state.sweepBaseWaveform)));
    state.outputOff = false;
    state.waveformKind = WaveformKind::Sweep;
    // Handlers of pending events run inside this call and already find the sweep waveform and the
    // output flag set.
    QCoreApplication::processEvents();
    engine_.read_edit34();
    return;
  }
  c.Timer91->stop();
  c.Bar1->setValue(0);
  state.outputOff = true;
  QCoreApplication::processEvents();
  engine_.Disable();
}
