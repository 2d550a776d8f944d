/*
 * Joins the settings file's path and the failure's reason, both decoded from file-system bytes,
 * into one sentence.
 */
#include "shell/settings_not_stored.h"

#include <QFile>

namespace fgx01 {

QString settingsNotStoredText(const std::string& path, const std::string& reason) {
  // Paths are file-system bytes.
  return QStringLiteral("Unable to write to %1: %2")
      .arg(QFile::decodeName(path.c_str()), QFile::decodeName(reason.c_str()));
}

}  // namespace fgx01
