#pragma once

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QTimer;
class QWidget;

namespace fgx01 {

class ImageWidget;

// The controls of the main window that the engine reads and writes. The main window owns them
// and fills this in; the engine never sees the window class itself.
struct FrontPanelControls {
  QWidget* window = nullptr;

  // Waveform buttons "Sine", "Sqr", "Tri", "Sweep".
  QAbstractButton* GrSpeedButton11 = nullptr;
  QAbstractButton* GrSpeedButton12 = nullptr;
  QAbstractButton* GrSpeedButton13 = nullptr;
  QAbstractButton* GrSpeedButton14 = nullptr;

  QSlider* TrackBar4 = nullptr;  // frequency, 0..90
  QSlider* TrackBar6 = nullptr;  // offset, 0..255, top = 0
  QSlider* TrackBar7 = nullptr;  // amplitude, 0..100, top = 0

  QWidget* Panel6 = nullptr;
  QWidget* Panel7 = nullptr;  // sweep panel
  QWidget* Panel8 = nullptr;
  QWidget* Panel13 = nullptr;  // RMS readout frame
  QLabel* Label29 = nullptr;   // "Vpp"
  QLabel* Label36 = nullptr;   // "VRMS"

  ImageWidget* Image5 = nullptr;  // frequency readout
  ImageWidget* Image9 = nullptr;  // its cover during a recomputation
  ImageWidget* Image6 = nullptr;  // waveform preview
  ImageWidget* Image8 = nullptr;  // amplitude readout
  ImageWidget* Image7 = nullptr;  // offset readout
  ImageWidget* Image2 = nullptr;  // RMS readout

  QLineEdit* Edit1 = nullptr;  // frequency entry
  QLineEdit* Edit5 = nullptr;  // its unit
  QLineEdit* Edit7 = nullptr;  // amplitude entry
  QLineEdit* Edit6 = nullptr;  // offset entry
  QLineEdit* Edit8 = nullptr;  // RMS entry
  QLineEdit* Edit3 = nullptr;  // sweep start
  QLineEdit* Edit4 = nullptr;  // sweep stop
  QLineEdit* Edit9 = nullptr;  // sweep time

  QRadioButton* Lin = nullptr;
  QRadioButton* Log = nullptr;
  QProgressBar* Bar1 = nullptr;
  QAbstractButton* StopSweep = nullptr;
  QTimer* Timer91 = nullptr;
};

}  // namespace fgx01
