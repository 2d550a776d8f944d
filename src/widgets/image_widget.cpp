/*
 * Shows a picture kept in an off-screen surface, with texts painted over it. The base is either a
 * drawing function or a plain colour, and the texts are kept in a list beside it, so redraw() can
 * rebuild everything sharply when the pixel ratio of the painted device changes. Setting a new
 * base empties that list. A widget given a readout name also passes each painted text on to
 * assistive technology.
 */
#include "widgets/image_widget.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <utility>

namespace fgx01 {

namespace {

// A surface of a logical size at a pixel ratio: whole device pixels, enough to cover it.
QImage blankSurface(QSize logicalSize, qreal devicePixelRatio) {
  // Rounded up: 101 logical pixels at ratio 1.5 need 152 device pixels, not 151. The pixels start
  // undefined, so callers must fill them.
  QImage surface(static_cast<int>(std::ceil(logicalSize.width() * devicePixelRatio)),
                 static_cast<int>(std::ceil(logicalSize.height() * devicePixelRatio)),
                 QImage::Format_RGB32);
  surface.setDevicePixelRatio(devicePixelRatio);
  return surface;
}

}  // namespace

ImageWidget::ImageWidget(QSize size, QWidget* parent)
    : QWidget(parent), logicalSize_(size), surface_(blankSurface(size, devicePixelRatio())) {
  surface_.fill(filled_);
  setFixedSize(size);
}

void ImageWidget::setDrawing(Drawing drawing) {
  drawing_ = std::move(drawing);
  // Cleared before redraw(), which would otherwise paint the old texts onto the new drawing.
  texts_.clear();
  redraw(surface_.devicePixelRatio());
  update();
}

void ImageWidget::fill(const QColor& colour) {
  drawing_ = nullptr;
  filled_ = colour;
  texts_.clear();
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
  const QFontMetrics metrics(font_);
  PaintedText painted{
      origin,      text,
      font_,       textColour_,
      background_, QRect(origin, QSize(metrics.horizontalAdvance(text), metrics.height()))};
  paintOnSurface(painted);
  // Texts wholly covered by the new cell can no longer be seen; dropping them keeps the list from
  // growing when a readout is repainted in place. Partly covered ones stay, in their order. This
  // has to precede the move below, which empties the new entry.
  std::erase_if(texts_,
                [&](const PaintedText& earlier) { return painted.cell.contains(earlier.cell); });
  texts_.push_back(std::move(painted));
  lastText_ = text;
  if (readout_) showReadoutValue(text);
  update();
}

void ImageWidget::paintOnSurface(const PaintedText& painted) {
  QPainter painter(&surface_);
  painter.setFont(painted.font);
  painter.fillRect(painted.cell, painted.background);
  painter.setPen(painted.textColour);
  painter.drawText(painted.cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, painted.text);
}

void ImageWidget::redraw(qreal devicePixelRatio) {
  if (drawing_) {
    surface_ = drawing_(devicePixelRatio).convertToFormat(QImage::Format_RGB32);
  } else {
    surface_ = blankSurface(logicalSize_, devicePixelRatio);
    surface_.fill(filled_);
  }
  // Oldest first, so that overlapping cells cover each other as they did before.
  for (const PaintedText& painted : texts_) paintOnSurface(painted);
}

void ImageWidget::setReadoutName(const QString& name, const QString& unit) {
  readout_ = true;
  readoutUnit_ = unit;
  setAccessibleName(name);
}

void ImageWidget::showReadoutValue(const QString& text) {
  const QString shown = text.simplified();
  const QString value = readoutUnit_.isEmpty() ? shown : shown + u' ' + readoutUnit_;
  // An unchanged value is not announced again.
  if (value == readoutValue_) return;
  // Built before readoutValue_ is overwritten, because the event carries both the old and the new
  // text.
  QAccessibleTextUpdateEvent changed(this, 0, readoutValue_, value);
  readoutValue_ = value;
  setAccessibleDescription(accessibleName() + u' ' + value);
  QAccessible::updateAccessibility(&changed);
}

void ImageWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The device painted on, which is a larger picture when the widget is rendered into one.
  const QPaintDevice* device = painter.paintEngine()->paintDevice();
  const qreal ratio = device != nullptr ? device->devicePixelRatio() : devicePixelRatio();
  // A drawing has to return an image carrying the ratio it was asked for; otherwise this test
  // would redraw on every paint.
  if (ratio != surface_.devicePixelRatio()) redraw(ratio);
  painter.drawImage(0, 0, surface_);
  // Like the platform's focus rectangles, the frame shows only while the keyboard moves the focus.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The pen is 2 wide and centred on the line, so an inset of 1 keeps the frame inside the
    // widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void ImageWidget::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
    emit entryKeyPressed();
    // The base class is skipped, so the event stays accepted and does not travel on to the parent,
    // where Enter could press a dialog's default button.
    return;
  }
  QWidget::keyPressEvent(event);
}

void ImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the widget after pressing inside it is not a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace fgx01
