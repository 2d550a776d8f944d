#pragma once

#include <QList>
#include <QRect>

namespace fgx01 {

// The smallest main window that still shows something of the front panel.
inline constexpr QSize kSmallestMainWindow{200, 150};

// Where a stored window geometry is shown: its size limited to the smallest window and to the
// screen, and moved until the whole window lies on the available area of the screen that holds
// its top-left corner (or, when none does, the first screen). Stored numbers are whatever a file
// held, so nothing here may overflow.
QRect placeWindow(qint64 left, qint64 top, qint64 width, qint64 height,
                  const QList<QRect>& availableScreens);

}  // namespace fgx01
