#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

namespace fgx01 {

// An image control: a widget that owns a drawing surface and shows it. Text is painted
// opaquely, so a new text covers the old one as far as it reaches; the surface keeps whatever
// was painted last until something paints it again.
class ImageWidget : public QWidget {
  Q_OBJECT

 public:
  ImageWidget(QSize size, QWidget* parent);

  const QImage& surface() const { return surface_; }
  void setSurface(const QImage& image);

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
  QImage surface_;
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
