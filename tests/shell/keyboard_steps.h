#pragma once

#include <QAction>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <vector>

namespace fgx01 {

// Presses a key on whatever has the keyboard focus, as a person at the keyboard does.
inline void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : window, key, modifiers);
}

// Presses Tab until target has the focus; false when it never gets it within a few rounds.
inline bool tabTo(QWidget* target) {
  for (int presses = 0; presses < 60 && !target->hasFocus(); ++presses) {
    pressKey(target->window(), Qt::Key_Tab);
  }
  return target->hasFocus();
}

// The widgets Tab passes through from the one with the focus until it comes back there.
inline std::vector<QWidget*> tabRound(QWidget* window) {
  std::vector<QWidget*> round;
  QWidget* first = QApplication::focusWidget();
  if (first == nullptr) return round;
  round.push_back(first);
  for (int presses = 0; presses < 60; ++presses) {
    pressKey(window, Qt::Key_Tab);
    if (QApplication::focusWidget() == first) break;
    round.push_back(QApplication::focusWidget());
  }
  return round;
}

// A menu item's caption as the user reads it: without the marker of its access key.
inline QString caption(const QAction* action) {
  return QString(action->text()).remove(u'&');
}

}  // namespace fgx01
