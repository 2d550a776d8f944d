#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace fgx01 {

// An image control: a widget that owns a drawing surface and shows it. Text is painted
// opaquely, so a new text covers the old one as far as it reaches; the surface keeps whatever
// was painted last until something paints it again.
//
// Everything is given in logical pixels. The surface has the device pixels of the screen it is
// shown on, so text and lines stay sharp on a scaled display; when the ratio changes (another
// screen, a render into a larger picture) the surface is drawn again from what was painted.
class ImageWidget : public QWidget {
  Q_OBJECT

 public:
  // Draws a picture of a logical size at a device pixel ratio.
  using Drawing = std::function<QImage(qreal devicePixelRatio)>;

  ImageWidget(QSize size, QWidget* parent);

  const QImage& surface() const { return surface_; }
  // Replaces the surface with a drawing, made at once and again at every new pixel ratio.
  void setDrawing(Drawing drawing);

  void fill(const QColor& colour);
  void setTextStyle(const QFont& font, const QColor& textColour, const QColor& background);
  // Paints text with its top-left corner at origin, on the background colour.
  void paintText(QPoint origin, const QString& text);
  // The text painted last, for the readers of a readout that is only an image.
  const QString& lastText() const { return lastText_; }

  // Makes the image a readout for screen readers: its accessible name is the name, and its
  // value follows every painted text ("1.000 kHz"), with the unit after it when the text carries
  // none; the description says both ("Frequency 1.000 kHz").
  void setReadoutName(const QString& name, const QString& unit = QString());
  bool isReadout() const { return readout_; }
  const QString& readoutValue() const { return readoutValue_; }

 signals:
  void clicked();
  // Enter or F2 while the image has the focus: the keyboard's way to open its entry.
  void entryKeyPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct PaintedText {
    QPoint origin;
    QString text;
    QFont font;
    QColor textColour;
    QColor background;
    QRect cell;
  };

  void paintOnSurface(const PaintedText& painted);
  // Makes the surface again at a pixel ratio: the drawing or the fill, then the texts in order.
  void redraw(qreal devicePixelRatio);

  QSize logicalSize_;
  QImage surface_;
  Drawing drawing_;
  QColor filled_{Qt::white};
  // The texts painted since the last fill or drawing that a later one has not covered whole.
  std::vector<PaintedText> texts_;
  QFont font_;
  QColor textColour_{Qt::black};
  QColor background_{Qt::white};
  void showReadoutValue(const QString& text);

  QString lastText_;
  bool readout_ = false;
  QString readoutUnit_;
  QString readoutValue_;
};

}  // namespace fgx01
