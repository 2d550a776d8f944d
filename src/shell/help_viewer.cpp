#include "shell/help_viewer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "widgets/user_dialogs.h"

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

// The topic's web page through the desktop; false when the page or the opener is missing. The
// desktop's handler for the help file itself is no way out: where one is missing, xdg-open fails
// only after it started, and the help would again say nothing.
bool startBrowser(const QString& infoFolder, std::optional<int> contextId) {
  const QString page =
      QDir(infoFolder)
          .filePath(QString::fromLatin1(kHelpPagesFolder) + '/' + helpTopicPage(contextId));
  return QFileInfo(page).isFile() && start(QStringLiteral("xdg-open"), {page});
}

QString noViewerText(const QString& infoFolder) {
  return QStringLiteral(
             "The help cannot be shown: its viewer xchm is not installed, and no web browser "
             "could open its pages.\n\nInstall the package \"%1\" (for example: sudo apt install "
             "%1), then ask for the help again. The help file is %2.")
      .arg(QString::fromLatin1(kHelpViewerPackage),
           QDir(infoFolder).filePath(QString::fromLatin1(kHelpFile)));
}

}  // namespace

QString helpTopicPage(std::optional<int> contextId) {
  if (contextId == kFrontPanelHelpContext) return QStringLiteral("front_panel.html");
  if (contextId == kFineTuneHelpContext) return QStringLiteral("fine_tune.html");
  if (contextId == kWaveSequenceHelpContext) return QStringLiteral("wave_sequence.html");
  if (contextId == kOutputLimitsHelpContext) return QStringLiteral("output_limits.html");
  return QStringLiteral("index.html");
}

void startHelp(const QString& programFolder, std::optional<int> contextId) {
  // The help file by its full name: the process's current folder is no one's to change, since
  // relative names given at the start are taken against it.
  const QString infoFolder = QDir(programFolder).filePath(QString::fromLatin1(kHelpFolder));
  QStringList viewerArguments;
  if (contextId) viewerArguments << QStringLiteral("-c") << QString::number(*contextId);
  viewerArguments << QDir(infoFolder).filePath(QString::fromLatin1(kHelpFile));
  const bool started =
      start(QStringLiteral("xchm"), viewerArguments) || startBrowser(infoFolder, contextId);
  // The user asked for the help, so a box may say why none comes.
  if (!started) {
    userDialogs().warning(QApplication::activeWindow(), QStringLiteral("FGX01"),
                          noViewerText(infoFolder));
  }
}

void setProcessStarter(ProcessStarter starter) {
  installedStarter() = std::move(starter);
}

}  // namespace fgx01
