#pragma once

#include <QString>
#include <string>

namespace fgx01 {

// What the close says when the settings file could not be written: the file and why, so that
// the user can mend the file or its folder.
QString settingsNotStoredText(const std::string& path, const std::string& reason);

}  // namespace fgx01
