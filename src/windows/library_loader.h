#pragma once

#include <QString>

class QWidget;

namespace fgx01 {

class UserDialogs;
class WaveformTables;

// Loads the library waveform file LibraryFileName into SourceTable (entries 0..31999) with the
// two passes of library_file.h. During the call the current folder is the "lib" folder below
// programFolder (so a name without a folder is looked up there, and the intermediate file
// "~~000.tmp" is created there and removed again); the previous current folder is restored on
// every path out.
//
// Returns true when the file opened, whatever its content; SineTableValid is cleared when the
// table was written, and the warning "Error found in data file" is shown once when the file held
// a malformed count or number, more slots than fit or more intermediate bytes than allowed.
// Returns false, with the table unchanged, when the file does not open (no message) and when the
// "lib" folder, the intermediate file or the library file cannot be used, the library file being
// no regular file or too large included (an error box names the folder or file and the reason).
// Boxes go to `boxes` (userDialogs() when the user asked for the file), with `parent` as their
// parent.
bool file3_count(WaveformTables& tables, const QString& programFolder,
                 const QString& LibraryFileName, QWidget* parent, UserDialogs& boxes);

}  // namespace fgx01
