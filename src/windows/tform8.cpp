/*
 * Lets the user set three output trims and passes them to the engine. Moving a slider changes only
 * the slider; its Apply handler copies the value into the engine's trims and then calls asetus.
 * showTrims goes the other way, from the stored trims to the sliders, which stand at the middle
 * until it is called.
 */
#include "windows/tform8.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "engine/tform1_fgen.h"
#include "widgets/window_placement.h"

using namespace fgx01;

namespace {

// Trims are whole steps from 0 to 10. On the scale labelled -5% to +5%, 5 is the middle and one
// step is about 1%, so 7 stands for about +2%.
constexpr int kTrimMaximum = 10;

QLabel* label(QWidget* parent, const QString& text, QPoint at, bool bold) {
  auto* caption = new QLabel(text, parent);
  QFont font = caption->font();
  font.setPointSize(8);
  font.setBold(bold);
  caption->setFont(font);
  caption->move(at);
  // Measured after the font is set, since bold text needs more width and no layout resizes the
  // label.
  caption->adjustSize();
  return caption;
}

QSlider* trimSlider(QWidget* parent, int top) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setGeometry(44, top, 193, 37);
  slider->setRange(0, kTrimMaximum);
  // The default page step of 10 would jump across the whole range at once.
  slider->setPageStep(1);
  slider->setValue(5);
  slider->setTickPosition(QSlider::TicksAbove);
  slider->setTickInterval(1);
  return slider;
}

QPushButton* rightColumnButton(QWidget* parent, const QString& caption, int top) {
  auto* push = new QPushButton(caption, parent);
  push->setGeometry(260, top, 65, 25);
  return push;
}

}  // namespace

TForm8::TForm8(TForm1_fgen& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
  setWindowTitle(QStringLiteral("Fine Tune"));
  setModal(false);
  setGeometry(440, 24, 352, 312);
  // The first two fields are references to the pointer members, so assigning through a row in the
  // loop fills the member itself. The connections below need those pointers and must come after
  // the loop.
  const struct {
    QSlider*& slider;
    QPushButton*& apply;
    const char* caption;
    int sliderTop;
    int labelTop;
    int captionTop;
    int applyTop;
  } rows[] = {
      {TrackBar1, Button1, "Amplitude, Sine & Triangle wave", 24, 8, 62, 28},
      {sTrackBar1, sButton1, "Amplitude, Square wave", 100, 84, 138, 104},
      {TrackBar2, Button2, "Offset range size", 176, 160, 216, 184},
  };
  for (const auto& row : rows) {
    row.slider = trimSlider(this, row.sliderTop);
    label(this, QStringLiteral("-5%"), {40, row.labelTop}, false);
    label(this, QStringLiteral("+5%"), {220, row.labelTop}, false);
    label(this, QString::fromLatin1(row.caption), {44, row.captionTop}, true);
    row.apply = rightColumnButton(this, QStringLiteral("Apply"), row.applyTop);
    // Three sliders and three "Apply" buttons: screen readers tell them apart by the caption.
    row.slider->setAccessibleName(QString::fromLatin1(row.caption));
    row.slider->setAccessibleDescription(QStringLiteral("-5% to +5%, applied with its button"));
    row.apply->setAccessibleName(QStringLiteral("Apply ") + QString::fromLatin1(row.caption));
    row.apply->setAccessibleDescription(
        QStringLiteral("Sends the trim set on the slider above to the generator"));
  }
  Button3 = rightColumnButton(this, QStringLiteral("Close"), 224);
  connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
  connect(sButton1, &QPushButton::clicked, this, &TForm8::sButton1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm8::Button3Click);
  // The controls are placed by hand: the window may not be made so small that it cuts them.
  const QRect controls = childrenRect();
  // QRect::right() and bottom() give the last pixel inside the rectangle, hence the 1: a button at
  // 260 with width 65 ends at 324 and needs a width of 325.
  setMinimumSize(controls.right() + 1, controls.bottom() + 1);
}

void TForm8::showFineTune() {
  show();
  raise();
  activateWindow();
}

// Its place is fixed, so on a small or scaled screen it would open partly off it.
void TForm8::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  keepOnScreen(this);
}

// Overwrites slider positions that were moved but not applied.
void TForm8::showTrims() {
  const CalibrationTrims& trims = engine_.state().trims;
  TrackBar2->setValue(trims.Offset);
  TrackBar1->setValue(trims.Gain_1);
  sTrackBar1->setValue(trims.Gain_2);
}

void TForm8::Button1Click() {
  // Stored before the call, so that asetus works from the new trim.
  engine_.state().trims.Gain_1 = TrackBar1->value();
  engine_.asetus();
}

void TForm8::sButton1Click() {
  engine_.state().trims.Gain_2 = sTrackBar1->value();
  engine_.asetus();
}

void TForm8::Button2Click() {
  engine_.state().trims.Offset = TrackBar2->value();
  engine_.asetus();
}

void TForm8::Button3Click() {
  // Only hides the window: unapplied slider positions stay as they are and are not sent.
  hide();
}
