#include "widgets/log_categories.h"

#include <QString>

#include "core/diagnostics.h"

namespace fgx01 {

// Warnings and below are off by default: the lines are for someone looking for a cause.
Q_LOGGING_CATEGORY(lcHid, "fgx01.hid", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "fgx01.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRemote, "fgx01.remote", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFiles, "fgx01.files", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcScpi, "fgx01.scpi", QtCriticalMsg)

namespace {

using Category = const QLoggingCategory& (*)();

Category categoryOf(DiagnosticArea area) {
  switch (area) {
    case DiagnosticArea::Hid:
      return lcHid;
    case DiagnosticArea::Settings:
      return lcSettings;
    case DiagnosticArea::Remote:
      return lcRemote;
    case DiagnosticArea::Scpi:
      return lcScpi;
    case DiagnosticArea::Files:
      break;
  }
  return lcFiles;
}

// Paths are file-system bytes, which the local 8-bit codec (UTF-8 here) decodes.
void writeToCategory(DiagnosticArea area, std::string_view what) {
  qCWarning(categoryOf(area)).noquote()
      << QString::fromLocal8Bit(what.data(), static_cast<qsizetype>(what.size()));
}

}  // namespace

void routeDiagnosticsToCategories() {
  setDiagnosticSink(writeToCategory);
}

}  // namespace fgx01
