/*
 * Answers a screen reader's questions about an image widget, reading the widget afresh on each
 * call and keeping no state of its own. The widget-level answers test isReadout() and otherwise
 * fall back to QAccessibleWidget, so another image is presented as a plain widget. A client
 * reaches the text methods through interface_cast(), which hands them out for a readout alone.
 */
#include "widgets/readout_accessible.h"

#include "widgets/image_widget.h"

namespace fgx01 {

ReadoutAccessible::ReadoutAccessible(ImageWidget* image) : QAccessibleWidget(image) {}

ImageWidget* ReadoutAccessible::image() const {
  // The constructor accepts nothing but an ImageWidget, which is what makes this unchecked cast
  // valid.
  return static_cast<ImageWidget*>(widget());
}

bool ReadoutAccessible::isReadout() const {
  return image()->isReadout();
}

void* ReadoutAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface && isReadout()) {
    // The cast shifts the pointer to the second base class. Returned as a void* without it, this
    // would point at the QAccessibleWidget part and the caller would use the wrong virtual table.
    return static_cast<QAccessibleTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role ReadoutAccessible::role() const {
  return isReadout() ? QAccessible::StaticText : QAccessibleWidget::role();
}

QString ReadoutAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value && isReadout()) return image()->readoutValue();
  return QAccessibleWidget::text(kind);
}

QStringList ReadoutAccessible::actionNames() const {
  QStringList names;
  if (isReadout() && widget()->isEnabled()) names << pressAction();
  return names + QAccessibleWidget::actionNames();
}

void ReadoutAccessible::doAction(const QString& action) {
  if (action != pressAction() || !isReadout()) {
    QAccessibleWidget::doAction(action);
    return;
  }
  // Enabled is tested again here, because a client may send an action name it fetched before the
  // widget was disabled.
  if (widget()->isEnabled()) emit image()->clicked();
}

void ReadoutAccessible::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

int ReadoutAccessible::selectionCount() const {
  return 0;
}

void ReadoutAccessible::addSelection(int, int) {}

void ReadoutAccessible::removeSelection(int) {}

void ReadoutAccessible::setSelection(int, int, int) {}

int ReadoutAccessible::cursorPosition() const {
  return 0;
}

void ReadoutAccessible::setCursorPosition(int) {}

QString ReadoutAccessible::text(int startOffset, int endOffset) const {
  const QString& value = image()->readoutValue();
  // A negative or too large end means the end of the value: with "1.000 kHz" (9 characters),
  // offsets 6 and -1 give "kHz", while 10 and 20 give an empty text, as the start then lies past
  // the end.
  if (endOffset < 0 || endOffset > value.size()) endOffset = static_cast<int>(value.size());
  if (startOffset < 0 || startOffset > endOffset) return {};
  return value.mid(startOffset, endOffset - startOffset);
}

int ReadoutAccessible::characterCount() const {
  return static_cast<int>(image()->readoutValue().size());
}

QRect ReadoutAccessible::characterRect(int) const {
  return {};
}

int ReadoutAccessible::offsetAtPoint(const QPoint&) const {
  return -1;
}

void ReadoutAccessible::scrollToSubstring(int, int) {}

QString ReadoutAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

}  // namespace fgx01
