/*
 * Paints the generator's numeric readouts into image widgets. prepareReadouts gives the images
 * their background, font and colours; the paint methods then turn the current state into text
 * through the formatting helpers and draw it at a fixed origin. Frequency and sweep text share one
 * image and one origin, so a caller chooses which of the two the panel shows.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

#include "core/number_format.h"
#include "engine/tform1_fgen.h"
#include "generator/readout_texts.h"
#include "widgets/image_widget.h"

using namespace fgx01;

namespace {

const QColor kReadoutText(0, 0, 128);
const QColor kReadoutBackground(227, 227, 236);
const QPoint kFrequencyOrigin(10, 5);
const QPoint kAmplitudeOrigin(2, 0);
const QPoint kRmsOrigin(2, 0);
const QPoint kOffsetOrigin(4, 0);

// The readouts were laid out for a narrow bitmap font; a semi-condensed desktop sans-serif keeps
// "1000.00 kHz" inside the frequency readout at the same point size.
QFont readoutFont(int pointSize, bool bold) {
  QFont font = QGuiApplication::font();
  font.setPointSize(pointSize);
  font.setBold(bold);
  font.setStretch(QFont::SemiCondensed);
  return font;
}

}  // namespace

void TForm1_fgen::prepareReadouts() {
  const struct {
    ImageWidget* image;
    int pointSize;
    bool bold;
  } readouts[] = {{c_.Image5, 18, false},
                  {c_.Image9, 10, false},
                  {c_.Image7, 10, true},
                  {c_.Image8, 10, true},
                  {c_.Image2, 10, true}};
  for (const auto& readout : readouts) {
    readout.image->fill(kReadoutBackground);
    readout.image->setTextStyle(readoutFont(readout.pointSize, readout.bold), kReadoutText,
                                kReadoutBackground);
  }
  // The literal agrees with the state's starting offset code, 127, which is 0 V. Another starting
  // code would need its text derived here.
  c_.Image7->paintText(kOffsetOrigin, QStringLiteral("0.00"));
  c_.Image8->paintText(kAmplitudeOrigin,
                       QString::fromStdString(amplitudeEntryText(state_.amplitudeSetting)));
  c_.Label29->setText(QStringLiteral("Vpp"));
  c_.Panel13->hide();
  c_.Label36->hide();
}

void TForm1_fgen::paintFrequencyReadout() {
  // The setting is held in the selected range's unit, so number, decimals and unit text must come
  // from the same range: 1000 with 2 decimals is 1000.00 Hz in "1kHz" but 1000.00 kHz in "1M".
  c_.Image5->paintText(kFrequencyOrigin,
                       QString::fromStdString(frequencyReadoutText(
                           state_.frequencySetting, state_.readoutDecimals, state_.unitText)));
}

void TForm1_fgen::paintAmplitudeReadout() {
  c_.Label29->setText(QStringLiteral("Vpp"));
  c_.Image8->paintText(kAmplitudeOrigin,
                       QString::fromStdString(amplitudeReadoutText(state_.amplitudeSetting)));
}

void TForm1_fgen::paintRmsReadout() {
  // No RMS value is stored: it is derived from the peak-to-peak amplitude, so a change of
  // amplitude needs this readout painted again too.
  c_.Image2->paintText(kRmsOrigin, QString::fromStdString(rmsReadoutText(state_.amplitudeSetting)));
}

void TForm1_fgen::paintOffsetReadout() {
  c_.Image7->paintText(kOffsetOrigin, QString::fromStdString(offsetReadoutText(state_.offsetCode)));
}

void TForm1_fgen::paintSweepText(const QString& sweepText) {
  c_.Image5->paintText(kFrequencyOrigin, sweepText);
}
