#pragma once

#include <QDialog>

#include "generator/sweep_mode_switch.h"

class QToolButton;
class TForm1_fgen;

// Holder of the sweep toggle. Its "More Waveforms" dialog is never shown; only the toggle
// SpeedButton3 and its click handler, which enters or leaves sweep mode, take part.
class TBtnBottomDlg1_fgen : public QDialog, public fgx01::SweepModeSwitch {
  Q_OBJECT

 public:
  TBtnBottomDlg1_fgen(TForm1_fgen& engine, QWidget* parent = nullptr);

  // Down enters sweep mode, up leaves it.
  void SpeedButton3Click();
  // The toggle down, then its handler: what the front panel's Sweep button asks for.
  void enterSweepMode() override;
  // The toggle up, then its handler.
  void leaveSweepMode();

  QToolButton* SpeedButton3;

 private:
  TForm1_fgen& engine_;
};
