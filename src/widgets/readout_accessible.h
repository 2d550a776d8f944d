#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace fgx01 {

class ImageWidget;

// What a screen reader gets from an image widget. A readout reads as text: its name says what it
// shows ("Frequency"), its text is the value with the unit ("1000.00 Hz"), and its press action
// opens the entry as a click does. Any other image stays a plain widget.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReadoutAccessible(ImageWidget* image);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::Role role() const override;
  QString text(QAccessible::Text kind) const override;
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

  // The value as read-only text without a caret or a selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  ImageWidget* image() const;
  bool isReadout() const;
};

}  // namespace fgx01
