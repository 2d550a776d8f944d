#pragma once

#include <QDialog>

class QToolButton;
class TForm1_fgen;

// Holder of the sweep toggle. Its "More Waveforms" dialog is never shown; only the toggle
// SpeedButton3 and its click handler, which enters or leaves sweep mode, take part.
class TBtnBottomDlg1_fgen : public QDialog {
  Q_OBJECT

 public:
  TBtnBottomDlg1_fgen(TForm1_fgen& engine, QWidget* parent = nullptr);

  // Down enters sweep mode, up leaves it.
  void SpeedButton3Click();

  QToolButton* SpeedButton3;

 private:
  TForm1_fgen& engine_;
};
