#pragma once

#include <QString>

// Where the program keeps its files: the folder of the executable and the per-user settings.
struct ProgramFolders {
  QString program;   // with a trailing separator
  QString settings;  // the per-user data folder, created if missing
};
