#include "shell/help_viewer.h"

#include <QDir>
#include <QProcess>

namespace fgx01 {

namespace {

ProcessStarter& installedStarter() {
  static ProcessStarter starter;
  return starter;
}

bool start(const QString& program, const QStringList& arguments) {
  if (installedStarter()) return installedStarter()(program, arguments);
  return QProcess::startDetached(program, arguments);
}

}  // namespace

void startHelp(const QString& programFolder, std::optional<int> contextId) {
  QDir::setCurrent(QDir(programFolder).filePath(QString::fromLatin1(kHelpFolder)));
  const QString file = QString::fromLatin1(kHelpFile);
  QStringList viewerArguments;
  if (contextId) viewerArguments << QStringLiteral("-c") << QString::number(*contextId);
  viewerArguments << file;
  if (!start(QStringLiteral("xchm"), viewerArguments)) start(QStringLiteral("xdg-open"), {file});
  QDir::setCurrent(programFolder);
}

void setProcessStarter(ProcessStarter starter) {
  installedStarter() = std::move(starter);
}

}  // namespace fgx01
