/*
 * Loads a library waveform from the "lib" folder under the program folder into the source table.
 * That folder becomes the process's current one first, because the library file and the
 * intermediate file are handed to loadLibraryFile() by name. The outcome then decides between
 * returning false, with or without an error box, and going on to the sine flag and a possible
 * warning. A guard object restores the earlier folder on every way out.
 */
#include "waveforms/library_loader.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "panel/user_dialogs.h"
#include "waveforms/library_file.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

namespace {

std::filesystem::path toPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// Makes a folder the current one for its lifetime and then returns to the folder that was
// current before.
class CurrentFolder {
 public:
  CurrentFolder() {
    std::error_code ignored;
    // With an error_code this call does not throw; on failure the path comes back empty, which the
    // destructor takes as nothing to return to.
    previous_ = std::filesystem::current_path(ignored);
  }
  ~CurrentFolder() {
    // A previous folder that has disappeared meanwhile cannot be returned to.
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  }
  // A copy would switch the folder back a second time when it is destroyed.
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

  std::error_code enter(const QString& folder) {
    std::error_code error;
    std::filesystem::current_path(toPath(folder), error);
    return error;
  }

 private:
  std::filesystem::path previous_;
};

QString quoted(const QString& name) {
  return QStringLiteral("\"%1\"").arg(name);
}

// Both texts go into a single arg() call, so a "%1" or "%2" inside a folder name is not taken for
// a place marker.
void reportFailure(QWidget* parent, const QString& what, const std::string& reason) {
  userDialogs().error(parent, QStringLiteral("FGX01"),
                      QStringLiteral("The library waveform cannot be loaded: %1 (%2).")
                          .arg(what, QString::fromLocal8Bit(reason)));
}

}  // namespace

bool file3_count(WaveformTables& tables, const QString& programFolder,
                 const QString& LibraryFileName, QWidget* parent) {
  // With the program folder "/opt/app/bin/.." this gives "/opt/app/lib".
  const QString folder =
      QDir::cleanPath(QDir(programFolder).absoluteFilePath(QStringLiteral("lib")));
  // Must live until the load is over, since the relative names below resolve against the folder it
  // enters.
  CurrentFolder current;
  if (const std::error_code error = current.enter(folder)) {
    reportFailure(parent, QStringLiteral("the folder %1 cannot be used").arg(quoted(folder)),
                  error.message());
    return false;
  }

  const LibraryLoadResult result = loadLibraryFile(QFile::encodeName(LibraryFileName).toStdString(),
                                                   kLibraryIntermediateFile, tables.SourceTable());
  const QString intermediate = QString::fromLatin1(kLibraryIntermediateFile);
  using Outcome = LibraryLoadResult::Outcome;
  switch (result.outcome) {
    // The one failure without a box: the caller just gets false.
    case Outcome::LibraryFileNotOpened:
      return false;
    case Outcome::IntermediateFileNotCreated:
      reportFailure(parent,
                    QStringLiteral("the file %1 cannot be created in the folder %2")
                        .arg(quoted(intermediate), quoted(folder)),
                    result.reason);
      return false;
    case Outcome::IntermediateFileFailed:
      reportFailure(parent,
                    QStringLiteral("the file %1 in the folder %2 cannot be written or read")
                        .arg(quoted(intermediate), quoted(folder)),
                    result.reason);
      return false;
    case Outcome::LibraryFileReadFailed:
      reportFailure(parent,
                    QStringLiteral("the file %1 cannot be read")
                        .arg(quoted(QDir(folder).absoluteFilePath(LibraryFileName))),
                    result.reason);
      return false;
    case Outcome::Loaded:
      break;
  }
  // The sine is no longer in the table, so the next ensureSine() has to write it again.
  if (result.tableWritten) tables.SineTableValid = false;
  // An error can accompany the outcome Loaded: the user is warned, but the load still counts and
  // true is returned.
  if (result.error) {
    userDialogs().warning(parent, QStringLiteral("Warning"),
                          QStringLiteral("Error found in data file"));
  }
  return true;
}

}  // namespace fgx01
