#include "shell/status_notice.h"

#include <QAccessible>
#include <QPainter>

namespace fgx01 {

StatusNotice::StatusNotice(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("statusNotice"));
  // The bar gives it what the connection state leaves: a long notice never widens the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// A label announces a new text by itself (a name change, its name being its text); the same text
// again changes nothing there, so that one is announced here.
void StatusNotice::setNotice(const QString& text) {
  setToolTip(text);
  if (text == this->text()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    return;
  }
  setText(text);
}

void StatusNotice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = contentsRect();
  painter.drawText(room, static_cast<int>(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace fgx01
