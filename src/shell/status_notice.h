#pragma once

#include <QLabel>
#include <QString>

namespace fgx01 {

// The message part of the main window's status bar: why an entry was refused or limited, or that
// the settings will not be stored. The label holds the whole text, which is its accessible name
// and tooltip; where the bar is too narrow it is drawn cut with an ellipsis. Every notice is
// announced to assistive technology, the same one twice too.
class StatusNotice : public QLabel {
 public:
  explicit StatusNotice(QWidget* parent = nullptr);

  void setNotice(const QString& text);
  QString notice() const { return text(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace fgx01
