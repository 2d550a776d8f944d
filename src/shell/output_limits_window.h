#pragma once

#include <QDialog>
#include <functional>

#include "core/result.h"
#include "generator/output_limits.h"

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;

namespace fgx01 {

// "Output Limits" of the Options menu: the high and low limits on the output's peaks, whether they
// hold, and whether ways in that can refuse a value beyond them do so. OK takes the limits through
// apply; limits that checkLimits() refuses keep the window open with the reason in it.
class OutputLimitsWindow : public QDialog {
  Q_OBJECT

 public:
  using Current = std::function<OutputLimits()>;
  using Apply = std::function<Result<void>(const OutputLimits&)>;

  OutputLimitsWindow(Current current, Apply apply, QWidget* parent = nullptr);

  // Shows the limits that hold now, or brings the open window forward as it is.
  void showLimits();
  // OK: the limits in the window are checked and applied. A refusal keeps the window open and
  // says why; limits that hold but cannot be stored close it with a box that says so.
  void accept() override;

  QCheckBox* enabledBox;
  QDoubleSpinBox* highBox;
  QDoubleSpinBox* lowBox;
  QCheckBox* strictBox;
  // Empty and hidden until OK was refused.
  QLabel* problemLabel;
  QDialogButtonBox* buttons;

 private:
  void showProblem(const QString& text);

  Current current_;
  Apply apply_;
};

}  // namespace fgx01
