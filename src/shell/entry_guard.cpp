#include "shell/entry_guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <utility>

namespace fgx01 {

EntryGuard::EntryGuard(QWidget* window, std::vector<Entry> entries,
                       std::function<void(QLineEdit*)> cancel)
    : QObject(window), window_(window), entries_(std::move(entries)), cancel_(std::move(cancel)) {
  // A press reaches the control under the mouse, whichever it is: only the application sees all.
  qApp->installEventFilter(this);
}

bool EntryGuard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched->isWidgetType()) {
        cancelOthers(static_cast<QWidget*>(watched),
                     static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      }
      return false;
    case QEvent::KeyPress:
      if (const Entry* e = entryOf(watched);
          e != nullptr && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (e->entry->isVisible()) cancel_(e->entry);
        return true;
      }
      return false;
    case QEvent::FocusOut:
      if (const Entry* e = entryOf(watched);
          e != nullptr && e->entry->isVisible() &&
          static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        cancel_(e->entry);
      }
      return false;
    default:
      return false;
  }
}

const EntryGuard::Entry* EntryGuard::entryOf(const QObject* watched) const {
  for (const Entry& e : entries_) {
    if (watched == e.entry) return &e;
  }
  return nullptr;
}

namespace {

bool covers(const QWidget* widget, QPoint globalPoint) {
  return widget != nullptr && widget->isVisible() &&
         widget->rect().contains(widget->mapFromGlobal(globalPoint));
}

}  // namespace

// By the place of the press, not by the widget that gets it: a press on the disabled unit box
// goes on to its parent.
void EntryGuard::cancelOthers(const QWidget* pressed, QPoint globalPoint) {
  if (pressed->window() != window_) return;
  for (const Entry& e : entries_) {
    if (!e.entry->isVisible() || covers(e.entry, globalPoint) || covers(e.companion, globalPoint)) {
      continue;
    }
    cancel_(e.entry);
  }
}

}  // namespace fgx01
