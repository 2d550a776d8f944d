/*
 * Runs the dialog in which the output limits are edited. The limits come in through one callback
 * when the hidden window is opened, live only in the controls while the user edits them, and go
 * out through a second callback once OK has checked them. Cancel just closes the window, and the
 * next opening overwrites what was left in the controls.
 */
#include "shell/output_limits_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/user_dialogs.h"

namespace fgx01 {

namespace {

QDoubleSpinBox* voltsBox(QWidget* parent, const QString& name) {
  auto* box = new QDoubleSpinBox(parent);
  box->setDecimals(2);
  box->setRange(-kOutputReachVolts, kOutputReachVolts);
  box->setSingleStep(0.1);
  box->setSuffix(QStringLiteral(" V"));
  box->setAccessibleName(name);
  // The range is spelled out here as fixed text, so it has to be changed together with
  // kOutputReachVolts.
  box->setAccessibleDescription(QStringLiteral("Volts, -7.50 to +7.50"));
  return box;
}

}  // namespace

OutputLimitsWindow::OutputLimitsWindow(Current current, Apply apply, QWidget* parent)
    : QDialog(parent), current_(std::move(current)), apply_(std::move(apply)) {
  setObjectName(QStringLiteral("OutputLimits"));
  setWindowTitle(QStringLiteral("Output Limits"));
  // Not modal, as Fine Tune: F1 and Ctrl+Q, which the main window holds, work from it too.
  setModal(false);

  enabledBox = new QCheckBox(QStringLiteral("&Limit the output"), this);
  enabledBox->setAccessibleDescription(
      QStringLiteral("Neither peak of the output goes beyond the high and low limits"));
  highBox = voltsBox(this, QStringLiteral("High limit"));
  lowBox = voltsBox(this, QStringLiteral("Low limit"));
  strictBox = new QCheckBox(
      QStringLiteral("&Strict: refuse values beyond a limit instead of cutting them"), this);
  strictBox->setAccessibleDescription(
      QStringLiteral("For SCPI and the remote control; the panel's own controls always cut"));
  problemLabel = new QLabel(this);
  problemLabel->setObjectName(QStringLiteral("problemLabel"));
  problemLabel->setWordWrap(true);
  problemLabel->hide();
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* limits = new QFormLayout;
  // A form row makes its label the buddy of the field, so Alt+H and Alt+W move the focus to the
  // two boxes.
  limits->addRow(QStringLiteral("&High limit"), highBox);
  limits->addRow(QStringLiteral("Lo&w limit"), lowBox);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(enabledBox);
  layout->addLayout(limits);
  layout->addWidget(strictBox);
  layout->addWidget(problemLabel);
  layout->addWidget(buttons);
  // The window keeps to the size its layout asks for: it grows when the problem line appears,
  // shrinks when that is hidden, and cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(enabledBox, highBox);
  setTabOrder(highBox, lowBox);
  setTabOrder(lowBox, strictBox);
  setTabOrder(strictBox, buttons->button(QDialogButtonBox::Ok));
  setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));
  connect(buttons, &QDialogButtonBox::accepted, this, &OutputLimitsWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &OutputLimitsWindow::reject);
}

void OutputLimitsWindow::showLimits() {
  // Filling the controls only while the window is hidden keeps unfinished edits when the menu
  // entry is chosen again; a problem line left from a refused OK is cleared at the same time.
  if (!isVisible()) {
    const OutputLimits limits = current_();
    enabledBox->setChecked(limits.enabled);
    highBox->setValue(limits.high);
    lowBox->setValue(limits.low);
    strictBox->setChecked(limits.strict);
    showProblem({});
    enabledBox->setFocus();
  }
  show();
  raise();
  activateWindow();
}

void OutputLimitsWindow::accept() {
  const OutputLimits wanted{enabledBox->isChecked(), highBox->value(), lowBox->value(),
                            strictBox->isChecked()};
  // The low limit is passed first here, although the high one comes first in wanted. The check
  // does not look at the enabled box, so unusable limits are refused even while limiting is off.
  // Returning before QDialog::accept() is what keeps the window open.
  if (const Result<void> usable = checkLimits(wanted.low, wanted.high); !usable) {
    showProblem(QStringLiteral("Not taken: %1.").arg(QString::fromStdString(usable.reason())));
    return;
  }
  const Result<void> applied = apply_(wanted);
  // The window closes whether or not applying succeeded, so the warning that may follow belongs to
  // the parent, not to a dialog already hidden.
  QDialog::accept();
  if (!applied) {
    userDialogs().warning(parentWidget(), QStringLiteral("FGX01"),
                          QString::fromStdString(applied.reason()));
  }
}

void OutputLimitsWindow::showProblem(const QString& text) {
  problemLabel->setText(text);
  problemLabel->setAccessibleDescription(text);
  problemLabel->setVisible(!text.isEmpty());
}

}  // namespace fgx01
