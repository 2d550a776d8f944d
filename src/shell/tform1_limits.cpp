#include <QFile>
#include <QLabel>

#include "core/number_format.h"
#include "engine/tform1_fgen.h"
#include "settings/output_limits_section.h"
#include "settings/settings_file.h"
#include "shell/output_limits_window.h"
#include "shell/tform1.h"
#include "widgets/log_categories.h"

using namespace fgx01;

namespace {

// The settings file keeps 10 mV; the limits that hold are the ones it gives back.
double storedVolts(double volts) {
  return static_cast<double>(roundToDecimals(volts, 2));
}

}  // namespace

const OutputLimits& TForm1::outputLimits() const {
  return engine_->commands().limits();
}

Result<void> TForm1::setOutputLimits(const OutputLimits& wanted) {
  OutputLimits limits = wanted;
  limits.high = storedVolts(wanted.high);
  limits.low = storedVolts(wanted.low);
  if (Result<void> usable = checkLimits(limits.low, limits.high); !usable) return usable;
  engine_->commands().setLimits(limits);
  engine_->applyLimits();
  // The limits protect the circuit now; the file only carries them over to the next run.
  if (!settings_)
    return Failure{
        "The output limits hold until the program ends but are not stored: the program is closing"};
  for (const auto& [key, value] : outputLimitsEntries(limits)) {
    if (const Result<void> stored = settings_->writeText(kOutputLimitsSection, key, value);
        !stored) {
      return Failure{"The output limits hold until the program ends but are not stored: " +
                     stored.reason()};
    }
  }
  return {};
}

void TForm1::readOutputLimits() {
  const Result<OutputLimits> stored =
      fgx01::readOutputLimits({settings_->readText(kOutputLimitsSection, "Enabled"),
                               settings_->readText(kOutputLimitsSection, "High"),
                               settings_->readText(kOutputLimitsSection, "Low"),
                               settings_->readText(kOutputLimitsSection, "Strict")});
  // Limits the user counts on that are no longer there must not go unsaid: the status bar says
  // so as well as the log.
  if (!stored) {
    const QString text = QStringLiteral("The output limits in %1 are damaged (%2): they are off")
                             .arg(QFile::decodeName(settings_->path().c_str()),
                                  QString::fromStdString(stored.reason()));
    qCWarning(lcSettings).noquote() << text;
    showNotice(text);
  }
  const OutputLimits limits = stored ? *stored : OutputLimits{};
  engine_->commands().setLimits(limits);
  // A panel beyond the stored limits is cut before the generator hears it.
  if (limits.enabled) engine_->applyLimits();
}

OutputLimitsWindow& TForm1::outputLimitsWindow() {
  if (outputLimitsWindow_ == nullptr) {
    outputLimitsWindow_ = new OutputLimitsWindow(
        [this] { return outputLimits(); },
        [this](const OutputLimits& limits) { return setOutputLimits(limits); }, this);
  }
  return *outputLimitsWindow_;
}

void TForm1::showLimitCut(const QString& text) {
  showNotice(text);
  limitMark_->setAccessibleDescription(text);
  limitMark_->setToolTip(text);
  limitMark_->show();
}

void TForm1::hideLimitMark() {
  limitMark_->hide();
}
