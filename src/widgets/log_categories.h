#pragma once

#include <QLoggingCategory>

namespace fgx01 {

// The program's logging categories. Quiet unless QT_LOGGING_RULES (or
// QLoggingCategory::setFilterRules) enables them, e.g. "fgx01.*=true" or "fgx01.hid.warning=true".
Q_DECLARE_LOGGING_CATEGORY(lcHid)       // fgx01.hid: opens, writes, the HID library itself
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // fgx01.settings: the settings file
Q_DECLARE_LOGGING_CATEGORY(lcRemote)    // fgx01.remote: the remote-control blocks
Q_DECLARE_LOGGING_CATEGORY(lcFiles)     // fgx01.files: library waveform files
Q_DECLARE_LOGGING_CATEGORY(lcScpi)      // fgx01.scpi: SCPI clients refused or dropped

// Makes reportFailure() write a warning to the area's category. Called once at start, before any
// other thread exists.
void routeDiagnosticsToCategories();

}  // namespace fgx01
