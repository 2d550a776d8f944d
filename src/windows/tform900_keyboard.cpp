#include <QCheckBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "windows/tform900.h"

namespace {

// In the step table Tab types the field separator, so Ctrl+Tab and Ctrl+Shift+Tab move the focus.
const char* const kLeaveTheTable =
    "Tab types the separator; Ctrl+Tab moves to the next control, Ctrl+Shift+Tab to the previous "
    "one.";

}  // namespace

// The main window's rules: every menu and button has an access key, F10 opens the first menu.
// The names are what a screen reader says; a caption's trailing blank is no part of them.
void TForm900::buildKeyboardAccess() {
  const QString leave = QString::fromLatin1(kLeaveTheTable);
  Memo1->setAccessibleName(QStringLiteral("Wave sequence steps"));
  Memo1->setAccessibleDescription(
      QStringLiteral("One step per line: function, frequency, offset, voltage and time. ") + leave);
  Memo1->setToolTip(leave);
  Memo1->installEventFilter(this);
  CheckBox1->setAccessibleName(QStringLiteral("Repeat"));
  CheckBox1->setAccessibleDescription(
      QStringLiteral("Plays the first line again after the last, until Exit"));
  Button3->setAccessibleDescription(
      QStringLiteral("Stops the sequence and switches the output off; the window stays open"));

  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { menuBar()->setActiveAction(menuBar()->actions().constFirst()); });
}

bool TForm900::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Memo1 || event->type() != QEvent::KeyPress) {
    return QMainWindow::eventFilter(watched, event);
  }
  const auto* key = static_cast<const QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers();
  const bool control = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  if (control && !alt && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
    const bool back = key->key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
    focusNextPrevChild(!back);
    return true;
  }
  // An Alt key that is no access key types nothing: a stray letter in a step would only show as a
  // line error once the sequence plays.
  if (alt && !control && !key->text().isEmpty() && key->text().front().isPrint()) return true;
  return QMainWindow::eventFilter(watched, event);
}
