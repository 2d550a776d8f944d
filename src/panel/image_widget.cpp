/*
 * Keeps a picture in memory and copies it to the screen on every paint event, so drawing calls
 * change surface_ and then only request a repaint. Once setReadoutName() was called, paintText()
 * also passes its text to showReadoutValue(), which keeps the accessible description in step with
 * the pixels. Keyboard and mouse input is turned into signals.
 */
#include "panel/image_widget.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fgx01 {

ImageWidget::ImageWidget(QSize size, QWidget* parent)
    : QWidget(parent), surface_(size, QImage::Format_RGB32) {
  surface_.fill(Qt::white);
  setFixedSize(size);
}

void ImageWidget::setSurface(const QImage& image) {
  // The widget keeps its fixed size, so an image larger than that is cut off when painted.
  surface_ = image.convertToFormat(QImage::Format_RGB32);
  update();
}

void ImageWidget::fill(const QColor& colour) {
  surface_.fill(colour);
  update();
}

void ImageWidget::setTextStyle(const QFont& font, const QColor& textColour,
                               const QColor& background) {
  font_ = font;
  textColour_ = textColour;
  background_ = background;
}

void ImageWidget::paintText(QPoint origin, const QString& text) {
  QPainter painter(&surface_);
  painter.setFont(font_);
  const QFontMetrics metrics(font_);
  const QRect cell(origin, QSize(metrics.horizontalAdvance(text), metrics.height()));
  painter.fillRect(cell, background_);
  painter.setPen(textColour_);
  painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  lastText_ = text;
  if (readout_) showReadoutValue(text);
  update();
}

void ImageWidget::setReadoutName(const QString& name, const QString& unit) {
  readout_ = true;
  readoutUnit_ = unit;
  setAccessibleName(name);
}

void ImageWidget::showReadoutValue(const QString& text) {
  // Padding blanks are dropped before the unit is added: " 2.50 " with unit "V" becomes "2.50 V".
  const QString shown = text.simplified();
  const QString value = readoutUnit_.isEmpty() ? shown : shown + u' ' + readoutUnit_;
  // Painting the same value again stays silent, so a screen reader does not repeat it.
  if (value == readoutValue_) return;
  // Made before readoutValue_ is overwritten, as it carries the old text, but sent only after the
  // description holds the new one.
  QAccessibleTextUpdateEvent changed(this, 0, readoutValue_, value);
  readoutValue_ = value;
  setAccessibleDescription(accessibleName() + u' ' + value);
  QAccessible::updateAccessibility(&changed);
}

void ImageWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, surface_);
  // Like the platform's focus rectangles, the frame shows only while the keyboard moves the focus.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the line, so an inset of 1 keeps the frame inside: at width
    // 100 it covers 0 to 2 and 98 to 100.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void ImageWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
    emit entryKeyPressed();
    // Not passed on to the base class, which would let the key travel to the parent.
    return;
  }
  QWidget::keyPressEvent(event);
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the image and released there is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace fgx01
