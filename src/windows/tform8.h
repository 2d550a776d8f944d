#pragma once

#include <QDialog>

class QPushButton;
class QSlider;
class TForm1_fgen;

// "Fine Tune": trims the output stage by up to about 5 %. Each slider takes effect only through
// its own Apply button, which stores the trim and sends a fresh level packet.
class TForm8 : public QDialog {
  Q_OBJECT

 public:
  TForm8(TForm1_fgen& engine, QWidget* parent = nullptr);

  // Shows the window, or brings it forward when it is open already.
  void showFineTune();
  // Puts the sliders at the stored trims, each limited to the slider's 0..10.
  void showTrims();

  void Button1Click();
  void sButton1Click();
  void Button2Click();
  void Button3Click();

  QSlider* TrackBar1;
  QSlider* sTrackBar1;
  QSlider* TrackBar2;
  QPushButton* Button1;
  QPushButton* sButton1;
  QPushButton* Button2;
  QPushButton* Button3;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TForm1_fgen& engine_;
};
