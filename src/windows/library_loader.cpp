/*
 * Loads a library waveform file into the source table and tells the user what went wrong.
 * file3_count() checks the lib folder, builds full paths for the library and the intermediate
 * file, and leaves the reading to loadLibraryFile(). A failed load returns false, with a box
 * unless the library file just did not open. A load that finds bad data warns but still returns
 * true.
 */
#include "windows/library_loader.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "waveforms/library_file.h"
#include "waveforms/waveform_tables.h"
#include "widgets/user_dialogs.h"

namespace fgx01 {

namespace {

// Uses the same name encoding as the paths given to loadLibraryFile(), so the folder checked is
// the folder used.
std::filesystem::path toPath(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// Why a folder cannot hold the intermediate file; empty when it is a folder.
std::error_code folderProblem(const QString& folder) {
  std::error_code error;
  // This overload reports through error instead of throwing. It follows symbolic links, so a link
  // to a folder passes as a folder.
  const std::filesystem::file_status status = std::filesystem::status(toPath(folder), error);
  if (error) return error;
  // For a plain file named lib the status call succeeds, so the reason has to be made here.
  if (!std::filesystem::is_directory(status)) {
    return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

QString quoted(const QString& name) {
  return QStringLiteral("\"%1\"").arg(name);
}

void reportFailure(UserDialogs& boxes, QWidget* parent, const QString& what,
                   const std::string& reason) {
  // Both values go into one arg() call, which replaces the markers in a single pass. With chained
  // calls, a file name containing "%2" would be taken for a marker.
  boxes.error(parent, QStringLiteral("FGX01"),
              QStringLiteral("The library waveform cannot be loaded: %1 (%2).")
                  .arg(what, QString::fromLocal8Bit(reason)));
}

}  // namespace

bool file3_count(WaveformTables& tables, const QString& programFolder,
                 const QString& LibraryFileName, QWidget* parent, UserDialogs& boxes) {
  const QString folder =
      QDir::cleanPath(QDir(programFolder).absoluteFilePath(QStringLiteral("lib")));
  if (const std::error_code error = folderProblem(folder)) {
    reportFailure(boxes, parent, QStringLiteral("the folder %1 cannot be used").arg(quoted(folder)),
                  error.message());
    return false;
  }

  // A name without a folder is one in lib; the current folder plays no part. No name stays no
  // name, which opens nothing.
  const QDir lib(folder);
  const QString intermediate = QString::fromLatin1(kLibraryIntermediateFile);
  // absoluteFilePath() leaves a name that is already absolute as it is, so such a file may lie
  // outside lib. For an empty name it would return the folder itself, hence the separate case.
  const QString library =
      LibraryFileName.isEmpty() ? QString() : lib.absoluteFilePath(LibraryFileName);
  const LibraryLoadResult result = loadLibraryFile(
      QFile::encodeName(library).toStdString(),
      QFile::encodeName(lib.absoluteFilePath(intermediate)).toStdString(), tables.SourceTable());
  if (!result) {
    using Step = LibraryLoadFailure::Step;
    switch (result.failure().step) {
      // The one failure without a box: the caller learns of it from the return value alone.
      case Step::LibraryFileNotOpened:
        break;
      case Step::IntermediateFileNotCreated:
        reportFailure(boxes, parent,
                      QStringLiteral("the file %1 cannot be created in the folder %2")
                          .arg(quoted(intermediate), quoted(folder)),
                      result.reason());
        break;
      case Step::IntermediateFileFailed:
        reportFailure(boxes, parent,
                      QStringLiteral("the file %1 in the folder %2 cannot be written or read")
                          .arg(quoted(intermediate), quoted(folder)),
                      result.reason());
        break;
      case Step::LibraryFileReadFailed:
        reportFailure(boxes, parent,
                      QStringLiteral("the file %1 cannot be read").arg(quoted(library)),
                      result.reason());
        break;
    }
    return false;
  }
  // Tested apart from the data error below: a file with bad data may still have written the table,
  // and then SineTableValid is cleared and the warning is shown as well.
  if (result->tableWritten) tables.SineTableValid = false;
  if (result->error) {
    boxes.warning(parent, QStringLiteral("Warning"), QStringLiteral("Error found in data file"));
  }
  return true;
}

}  // namespace fgx01
