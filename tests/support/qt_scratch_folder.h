#pragma once

#include <QFile>
#include <QString>

#include "support/scratch_files.h"

namespace fgx01 {

// A ScratchFolder for the tests that name files the Qt way: the same folder, made and removed
// the same way, with the calls of Qt's temporary folders.
class QtScratchFolder {
 public:
  QtScratchFolder() : folder_("fgx01-test") {}

  bool isValid() const { return !folder_.path().empty(); }
  QString path() const { return QFile::decodeName(folder_.path().c_str()); }
  QString filePath(const QString& name) const { return path() + '/' + name; }

 private:
  ScratchFolder folder_;
};

}  // namespace fgx01
