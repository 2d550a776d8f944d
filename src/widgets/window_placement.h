#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

namespace fgx01 {

// Where a stored window geometry is shown: its size limited to the screen but never below the
// smallest size that shows the window's content, and moved until the window lies on the
// available area of the screen that holds its top-left corner (or, when none does, the first
// screen); a window larger than the screen keeps its top-left corner on it. Stored numbers are
// whatever a file held, so nothing here may overflow.
QRect placeWindow(qint64 left, qint64 top, qint64 width, qint64 height, QSize smallest,
                  const QList<QRect>& availableScreens);

// A window's frame moved the least distance that puts it whole inside an area. A frame larger
// than the area keeps its top or left edge on the area's, so that the title bar and the controls
// at the top left stay reachable.
QRect placeInside(const QRect& frame, const QRect& area);

// Moves a top-level window whole onto the available area of the screen its owner is on (its own
// screen when it has no owner).
void keepOnScreen(QWidget* window);

// The client area of a window that places its controls by hand. Its size hint shows them all,
// with the same margin at the right and bottom as they leave at the left and top, so the window's
// own size hint is the size that fits them. Its minimum reaches to their right and bottom edges:
// the window's layout adds the menu and status bars to it, and the window cannot be made smaller
// than that, so that no control is cut.
class HandPlacedClient : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace fgx01
