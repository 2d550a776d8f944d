/*
 * Fits window rectangles onto the available part of a screen. placeWindow() turns stored numbers
 * into a geometry, while keepOnScreen() corrects a live window through placeInside(), which moves
 * a frame but never resizes it. HandPlacedClient takes its size hints from where its child
 * controls lie.
 */
#include "widgets/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace fgx01 {

namespace {

// The result points into the caller's list, so it is valid only as long as that list is. It is
// null just for an empty list.
const QRect* screenHolding(qint64 left, qint64 top, const QList<QRect>& screens) {
  for (const QRect& screen : screens) {
    if (left >= screen.left() && left <= screen.right() && top >= screen.top() &&
        top <= screen.bottom()) {
      return &screen;
    }
  }
  return screens.isEmpty() ? nullptr : &screens.front();
}

// The start of a span of a length moved the least into [first, first + room).
int placeSpan(int start, int length, int first, int room) {
  // This also keeps the bounds of the clamp below in order, which std::clamp requires. With first
  // 0 and room 1000, a span of 300 starting at 900 moves to 700.
  if (length >= room) return first;
  return std::clamp(start, first, first + room - length);
}

}  // namespace

QRect placeWindow(qint64 left, qint64 top, qint64 width, qint64 height, QSize smallest,
                  const QList<QRect>& availableScreens) {
  const QRect* screen = screenHolding(left, top, availableScreens);
  if (screen == nullptr) return {QPoint(0, 0), smallest};
  // The upper bound is raised to the smallest width so that it never falls below the lower one: on
  // a screen 800 wide with a smallest width of 1000, both bounds are 1000.
  const qint64 w =
      std::clamp<qint64>(width, smallest.width(), std::max(screen->width(), smallest.width()));
  const qint64 h =
      std::clamp<qint64>(height, smallest.height(), std::max(screen->height(), smallest.height()));
  // The position comes after the size because its limit depends on w. QRect::right() is the last
  // pixel inside, hence the + 1: on a screen from 0 to 1919, a window 800 wide stored at 1500
  // moves to 1120.
  const qint64 x = std::clamp<qint64>(left, screen->left(),
                                      std::max<qint64>(screen->left(), screen->right() + 1 - w));
  const qint64 y = std::clamp<qint64>(top, screen->top(),
                                      std::max<qint64>(screen->top(), screen->bottom() + 1 - h));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

QRect placeInside(const QRect& frame, const QRect& area) {
  return {placeSpan(frame.left(), frame.width(), area.left(), area.width()),
          placeSpan(frame.top(), frame.height(), area.top(), area.height()), frame.width(),
          frame.height()};
}

void keepOnScreen(QWidget* window) {
  const QWidget* owner =
      window->parentWidget() != nullptr ? window->parentWidget()->window() : window;
  const QScreen* screen = owner->screen();
  if (screen == nullptr) return;
  const QRect frame = window->frameGeometry();
  const QRect placed = placeInside(frame, screen->availableGeometry());
  // For a top-level window move() places the frame, not the client area, so the frame's corner can
  // be passed on unchanged.
  if (placed.topLeft() != frame.topLeft()) window->move(placed.topLeft());
}

QSize HandPlacedClient::sizeHint() const {
  const QRect controls = childrenRect();
  // Controls spanning pixels 10 to 209 give 209 + 1 + 10 = 220, which leaves 10 free on both
  // sides.
  return {controls.right() + 1 + controls.left(), controls.bottom() + 1 + controls.top()};
}

QSize HandPlacedClient::minimumSizeHint() const {
  const QRect controls = childrenRect();
  return {controls.right() + 1, controls.bottom() + 1};
}

}  // namespace fgx01
