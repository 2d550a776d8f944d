#pragma once

#include <QObject>
#include <functional>

class QAbstractButton;
class QSlider;

namespace fgx01 {

class ImageWidget;

// What screen readers get from the front panel's own kinds of controls. The interfaces come from
// a factory that Qt asks before its own, so they must be in place before a control is first
// announced: installPanelAccessibles() before the window is built, the marks on the controls as
// soon as they are made.
void installPanelAccessibles();

// A checkable button that is one of a row (ranges, waveforms): it reads as a radio button, and
// each of its accessible actions clicks it, as a mouse or Space does, so its handler runs.
void markOneOfMany(QAbstractButton* button);

// A slider whose positions stand for a quantity: assistive technology reads and sets the
// quantity (hertz, volts) instead of the position. The slider is marked when made; its scale,
// a child of it, may come later.
void markScaledSlider(QSlider* slider);

class SliderScale : public QObject {
  Q_OBJECT

 public:
  struct Reading {
    double value;
    double minimum;
    double maximum;
    double step;
  };

  // The readout shows the value as text ("8.00 Vpp"); read gives the numbers the engine holds;
  // positionFor gives the slider position that stands for a value.
  SliderScale(QSlider* slider, const ImageWidget* readout, std::function<Reading()> read,
              std::function<int(double)> positionFor);

  const ImageWidget* readout() const { return readout_; }
  Reading read() const { return read_(); }
  int positionFor(double value) const { return positionFor_(value); }

 private:
  const ImageWidget* readout_;
  std::function<Reading()> read_;
  std::function<int(double)> positionFor_;
};

}  // namespace fgx01
