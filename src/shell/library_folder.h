#pragma once

#include <QString>

namespace fgx01 {

struct ProgramFolders;

// The folder whose "lib" holds the library waveforms: the program folder while its "lib" is
// writable (a build tree, a user's own install), otherwise the per-user data folder beside
// FGX01.ini. An installed program folder belongs to root, yet library files are the user's own
// and the loader writes its intermediate file next to them.
QString libraryFolderBase(const ProgramFolders& folders);

// Creates userLib and copies the shipped example files into it, once: a folder that exists is
// left alone, so the user's own edits and deletions stand.
void seedUserLibrary(const QString& shippedLib, const QString& userLib);

}  // namespace fgx01
