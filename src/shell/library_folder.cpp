/*
 * Decides which folder's "lib" serves the library waveforms and, when the program's own cannot be
 * written, sees that a per-user copy exists first.
 */
#include "shell/library_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/tform1.h"

namespace fgx01 {

QString libraryFolderBase(const ProgramFolders& folders) {
  // No separator is added, so folders.program must end in one, as the other returned path does.
  const QFileInfo programLib(folders.program + "lib");
  if (programLib.isDir() && programLib.isWritable()) return folders.program;
  seedUserLibrary(programLib.filePath(), folders.settings + "/lib");
  return folders.settings + "/";
}

void seedUserLibrary(const QString& shippedLib, const QString& userLib) {
  if (QFileInfo::exists(userLib)) return;
  if (!QDir().mkpath(userLib)) return;
  const QDir shipped(shippedLib);
  for (const QString& name : shipped.entryList({"*.lib"}, QDir::Files)) {
    QFile::copy(shipped.filePath(name), QDir(userLib).filePath(name));
  }
}

}  // namespace fgx01
