#pragma once

#include <QString>

namespace fgx01 {

// Where the program keeps its files: the folder of the executable and the per-user settings.
struct ProgramFolders {
  QString program;   // with a trailing separator
  QString settings;  // the per-user data folder, created if missing
};

}  // namespace fgx01
