/*
 * Fits a stored window rectangle onto a screen: it picks the screen first, then the size, then the
 * position, because the position's upper bound depends on the size already limited.
 */
#include "shell/window_placement.h"

#include <algorithm>

namespace fgx01 {

namespace {

const QRect* screenHolding(qint64 left, qint64 top, const QList<QRect>& screens) {
  for (const QRect& screen : screens) {
    if (left >= screen.left() && left <= screen.right() && top >= screen.top() &&
        top <= screen.bottom()) {
      return &screen;
    }
  }
  return screens.isEmpty() ? nullptr : &screens.front();
}

}  // namespace

QRect placeWindow(qint64 left, qint64 top, qint64 width, qint64 height,
                  const QList<QRect>& availableScreens) {
  const QRect* screen = screenHolding(left, top, availableScreens);
  if (screen == nullptr) {
    return {0, 0, kSmallestMainWindow.width(), kSmallestMainWindow.height()};
  }
  const qint64 w = std::clamp<qint64>(width, kSmallestMainWindow.width(),
                                      std::max(screen->width(), kSmallestMainWindow.width()));
  const qint64 h = std::clamp<qint64>(height, kSmallestMainWindow.height(),
                                      std::max(screen->height(), kSmallestMainWindow.height()));
  // right() is the last column inside the screen, hence the + 1: on columns 0 to 1919, a window
  // 800 wide stored at left 1500 moves to 1120. When the window is wider than the screen, the
  // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
  // allow.
  const qint64 x = std::clamp<qint64>(left, screen->left(),
                                      std::max<qint64>(screen->left(), screen->right() + 1 - w));
  const qint64 y = std::clamp<qint64>(top, screen->top(),
                                      std::max<qint64>(screen->top(), screen->bottom() + 1 - h));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace fgx01
