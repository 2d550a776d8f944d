#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

namespace fgx01 {

// Keeps the readout entries from showing a value the generator never got. An open entry is
// cancelled by Escape, when the focus leaves it (Tab, another window), and when the mouse is
// pressed anywhere else in its window, since most of the panel's controls take no focus. A popup,
// such as the entry's own context menu, gives the focus back and keeps the entry open.
class EntryGuard : public QObject {
 public:
  struct Entry {
    QLineEdit* entry;
    QWidget* companion;  // shown with the entry and part of it (the frequency's unit), or null
  };

  EntryGuard(QWidget* window, std::vector<Entry> entries, std::function<void(QLineEdit*)> cancel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const Entry* entryOf(const QObject* watched) const;
  void cancelOthers(const QWidget* pressed, QPoint globalPoint);

  QWidget* window_;
  std::vector<Entry> entries_;
  std::function<void(QLineEdit*)> cancel_;
};

}  // namespace fgx01
