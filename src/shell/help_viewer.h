#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fgx01 {

// The help file lies in the folder "Info" below the program folder.
inline constexpr const char* kHelpFolder = "Info";
inline constexpr const char* kHelpFile = "FGX01.chm";
// The topics of the main window, the Fine Tune window, the Wave Sequence window and the Output
// Limits window.
inline constexpr int kFrontPanelHelpContext = 100;
inline constexpr int kFineTuneHelpContext = 110;
inline constexpr int kWaveSequenceHelpContext = 120;
inline constexpr int kOutputLimitsHelpContext = 130;
// The help file's topics as web pages, in the folder "html" below "Info", for a web browser where
// xchm is missing.
inline constexpr const char* kHelpPagesFolder = "html";
// The package that holds xchm, named where no help can be shown.
inline constexpr const char* kHelpViewerPackage = "xchm";

// The page of the topic of contextId, as the help file's map has it; the first page without one
// or for an id the map does not hold.
QString helpTopicPage(std::optional<int> contextId);

// Starts a program as a separate process in the current folder without waiting for it; true when
// it started.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Opens the help file in a viewer of its own: the "Info" folder is the current folder while the
// viewer starts, the program folder afterwards. The viewer is xchm, at the topic of contextId when
// one is given; where xchm cannot be started, the topic's web page opens in the desktop's browser.
// Where neither starts, a box over the active window says which package to install. Nothing
// waits for the viewer.
void startHelp(const QString& programFolder, std::optional<int> contextId = std::nullopt);

// Replaces the real process start for the rest of the run, so that tests launch nothing; an empty
// function restores it.
void setProcessStarter(ProcessStarter starter);

}  // namespace fgx01
