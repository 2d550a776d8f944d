/*
 * Gives the main form's controls the names and descriptions that a screen reader speaks. Plain
 * widgets go through the local helper name(), while the four numeric readouts take theirs through
 * setReadoutName(), and the range buttons are named in a loop over their table. Each control is
 * reached through a member pointer, so the controls must have been created before nameControls()
 * runs. Only accessibility texts are set here; captions stay as they are.
 */
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "generator/frequency_range.h"
#include "shell/tform1.h"
#include "widgets/image_widget.h"

using namespace fgx01;

namespace {

// An empty description leaves the control's present one in place instead of clearing it. The
// control must not be null.
void name(QWidget* control, const QString& accessibleName, const QString& description = {}) {
  control->setAccessibleName(accessibleName);
  if (!description.isEmpty()) control->setAccessibleDescription(description);
}

}  // namespace

// Captions such as "Sqr" or "1M" say little when read aloud; the names say what the control is and
// the descriptions what it does where that is not plain from the name.
void TForm1::nameControls() {
  name(GrSpeedButton11, QStringLiteral("Sine"),
       QStringLiteral("Sine wave output; pressed again, switches the output off"));
  name(GrSpeedButton12, QStringLiteral("Square"),
       QStringLiteral("Square wave output, up to 100 kHz; pressed again, switches the output off"));
  name(GrSpeedButton13, QStringLiteral("Triangle"),
       QStringLiteral("Triangle wave output; pressed again, switches the output off"));
  name(GrSpeedButton14, QStringLiteral("Sweep"),
       QStringLiteral("Frequency sweep between the start and stop frequencies"));
  // The table holds member pointers, so a row added to it is named here without further change.
  // The result of frequencyRange() is dereferenced at once, so every rangeCode in the table must
  // be one it knows.
  for (const RangeButton& row : kRangeButtons) {
    const QString range = QLatin1String(frequencyRange(row.rangeCode)->spokenName);
    name(this->*row.button, QStringLiteral("%1 range").arg(range),
         QStringLiteral("Frequency range up to %1").arg(range));
  }

  // The frequency passes no unit because its unit follows the range; the other three readouts have
  // a fixed one.
  Image5->setReadoutName(QStringLiteral("Frequency"));
  // Shares its name with Image5, so the description has to say that the value is still being
  // worked out.
  name(Image9, QStringLiteral("Frequency"), QStringLiteral("Being recomputed"));
  Image8->setReadoutName(QStringLiteral("Amplitude"), QStringLiteral("Vpp"));
  Image7->setReadoutName(QStringLiteral("Offset"), QStringLiteral("V"));
  Image2->setReadoutName(QStringLiteral("RMS amplitude"), QStringLiteral("V RMS"));
  name(Image6, QStringLiteral("Waveform preview"),
       QStringLiteral("One period of the output, from +5 V at the top to -5 V at the bottom"));

  name(Edit1, QStringLiteral("Frequency entry"),
       QStringLiteral("Type a frequency in the range's unit and press Enter"));
  name(Edit5, QStringLiteral("Frequency unit"));
  name(Edit7, QStringLiteral("Amplitude entry"),
       QStringLiteral("Type volts peak to peak and press Enter"));
  name(Edit6, QStringLiteral("Offset entry"), QStringLiteral("Type volts and press Enter"));
  name(Edit8, QStringLiteral("RMS amplitude entry"),
       QStringLiteral("Type RMS volts of the sine and press Enter"));

  // These sliders do not answer to the keyboard, so each description sends the user to the entry
  // that does.
  name(TrackBar4, QStringLiteral("Frequency within the range"),
       QStringLiteral("Mouse only; the frequency readout's entry takes a typed value"));
  name(TrackBar7, QStringLiteral("Amplitude"),
       QStringLiteral("Mouse only; the amplitude readout's entry takes a typed value"));
  name(TrackBar6, QStringLiteral("Offset"),
       QStringLiteral("Mouse only; the offset readout's entry takes a typed value"));

  name(Edit3, QStringLiteral("Sweep start frequency"), QStringLiteral("Hertz; Enter starts"));
  name(Edit4, QStringLiteral("Sweep stop frequency"), QStringLiteral("Hertz; Enter starts"));
  name(Edit9, QStringLiteral("Sweep time"), QStringLiteral("Seconds; Enter starts"));
  name(Lin, QStringLiteral("Linear sweep"));
  name(Log, QStringLiteral("Logarithmic sweep"));
  name(Bar1, QStringLiteral("Sweep activity"), QStringLiteral("Moves while a sweep runs"));
  name(StartSweep, QStringLiteral("Start Sweep"));
  name(StopSweep, QStringLiteral("Stop Sweep"),
       QStringLiteral("Pressed, holds the running sweep; released, lets it run on"));
}
