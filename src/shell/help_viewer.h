#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fgx01 {

// The help file lies in the folder "Info" below the program folder.
inline constexpr const char* kHelpFolder = "Info";
inline constexpr const char* kHelpFile = "FGX01.chm";
// The topics of the main window, the Fine Tune window and the Wave Sequence window.
inline constexpr int kFrontPanelHelpContext = 100;
inline constexpr int kFineTuneHelpContext = 110;
inline constexpr int kWaveSequenceHelpContext = 120;

// Starts a program as a separate process in the current folder without waiting for it; true when
// it started.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Opens the help file in a viewer of its own: the "Info" folder is the current folder while the
// viewer starts, the program folder afterwards. The viewer is xchm, at the topic of contextId when
// one is given; where xchm cannot be started, the desktop's handler for the file (without topic).
// Nothing waits for the viewer and a viewer that does not start is not reported.
void startHelp(const QString& programFolder, std::optional<int> contextId = std::nullopt);

// Replaces the real process start for the rest of the run, so that tests launch nothing; an empty
// function restores it.
void setProcessStarter(ProcessStarter starter);

}  // namespace fgx01
