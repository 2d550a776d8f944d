/*
 * Drives the eight range buttons from one table, whose rows tie a range code to a button, its
 * click handler and the engine method that selects the range. A handler passes its own address to
 * clickRangeButton, which finds the row, leaves that button alone checked and then calls the
 * engine.
 */
#include <QToolButton>
#include <algorithm>

#include "engine/tform1_fgen.h"
#include "shell/tform1.h"

// Keep eight rows: missing ones would be filled with null member pointers, which pressRangeButton
// would follow. The button numbers on the two sides do not run in step: GrSpeedButton6 goes with
// SpeedButton9Click, GrSpeedButton7 with SpeedButton5Click.
const std::array<TForm1::RangeButton, 8> TForm1::kRangeButtons{{
    {8,
     &TForm1::GrSpeedButton3,
     &TForm1::GrSpeedButton3Click,
     &TForm1_fgen::SpeedButton2Click,
     {12, 168, 53, 21},
     true},
    {7,
     &TForm1::GrSpeedButton4,
     &TForm1::GrSpeedButton4Click,
     &TForm1_fgen::SpeedButton3Click,
     {72, 168, 53, 21},
     true},
    {6,
     &TForm1::GrSpeedButton5,
     &TForm1::GrSpeedButton5Click,
     &TForm1_fgen::SpeedButton4Click,
     {132, 168, 53, 21},
     true},
    {5,
     &TForm1::GrSpeedButton6,
     &TForm1::GrSpeedButton6Click,
     &TForm1_fgen::SpeedButton9Click,
     {12, 192, 53, 21},
     true},
    {4,
     &TForm1::GrSpeedButton7,
     &TForm1::GrSpeedButton7Click,
     &TForm1_fgen::SpeedButton5Click,
     {72, 192, 53, 21},
     true},
    {3,
     &TForm1::GrSpeedButton8,
     &TForm1::GrSpeedButton8Click,
     &TForm1_fgen::SpeedButton6Click,
     {132, 192, 53, 21},
     true},
    {2,
     &TForm1::GrSpeedButton9,
     &TForm1::GrSpeedButton9Click,
     &TForm1_fgen::SpeedButton7Click,
     {80, 84, 37, 21},
     false},
    {1,
     &TForm1::GrSpeedButton10,
     &TForm1::GrSpeedButton10Click,
     &TForm1_fgen::SpeedButton8Click,
     {120, 84, 37, 21},
     false},
}};

// The result points into the static table, so it stays valid. Code 5 gives the row of
// GrSpeedButton6; a code outside 1 to 8 gives nullptr, which the caller must check for.
const TForm1::RangeButton* TForm1::rangeButton(int rangeCode) {
  const auto row =
      std::find_if(kRangeButtons.begin(), kRangeButtons.end(),
                   [rangeCode](const RangeButton& r) { return r.rangeCode == rangeCode; });
  return row == kRangeButtons.end() ? nullptr : &*row;
}

// A handler that is in no row changes nothing.
void TForm1::clickRangeButton(void (TForm1::*click)()) {
  for (const RangeButton& row : kRangeButtons) {
    if (row.click != click) continue;
    pressRangeButton(this->*row.button);
    (engine_->*row.select)();
  }
}

// Sets the pressed button too, so that it stays down when clicked again.
void TForm1::pressRangeButton(QToolButton* button) {
  for (const RangeButton& row : kRangeButtons) {
    QToolButton* other = this->*row.button;
    other->setChecked(other == button);
  }
}

void TForm1::GrSpeedButton3Click() {
  // Only remote control reaches this while the square wave is on (the button is disabled then).
  // The 1 MHz range cannot carry a square, so the square goes off before the range changes.
  if (GrSpeedButton12->isChecked()) {
    // setChecked does not emit clicked, so the handler is called by hand, after the new state is
    // set.
    GrSpeedButton12->setChecked(false);
    GrSpeedButton12Click();
  }
  clickRangeButton(&TForm1::GrSpeedButton3Click);
}
void TForm1::GrSpeedButton4Click() {
  clickRangeButton(&TForm1::GrSpeedButton4Click);
}
void TForm1::GrSpeedButton5Click() {
  clickRangeButton(&TForm1::GrSpeedButton5Click);
}
void TForm1::GrSpeedButton6Click() {
  clickRangeButton(&TForm1::GrSpeedButton6Click);
}
void TForm1::GrSpeedButton7Click() {
  clickRangeButton(&TForm1::GrSpeedButton7Click);
}
void TForm1::GrSpeedButton8Click() {
  clickRangeButton(&TForm1::GrSpeedButton8Click);
}
void TForm1::GrSpeedButton9Click() {
  clickRangeButton(&TForm1::GrSpeedButton9Click);
}
// Leads to the last row: GrSpeedButton10 is checked, the other seven are cleared, and the engine's
// SpeedButton8Click runs.
void TForm1::GrSpeedButton10Click() {
  clickRangeButton(&TForm1::GrSpeedButton10Click);
}
