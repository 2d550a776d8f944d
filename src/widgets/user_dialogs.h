#pragma once

#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace fgx01 {

// Every modal box and file dialog of the program goes through this seam, so that tests can
// answer them without a person. The real boxes' texts can be selected and copied.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // An information box with one OK button, its top-left corner at a screen position.
  virtual void information(QWidget* parent, const QString& text, QPoint topLeft) = 0;
  virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
  virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
  // The chosen file, or an empty text when the user cancelled.
  virtual QString openFileName(QWidget* parent, const QString& folder, const QString& filter) = 0;
  virtual QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) = 0;
  // A line of text asked for under a prompt, starting with text; nullopt when the user cancelled.
  // Dialogs that no person answers (work started remotely, a run without a screen) keep this
  // default: cancelled.
  virtual std::optional<QString> askText(QWidget* parent, const QString& title,
                                         const QString& prompt, const QString& text);
};

// The boxes of the user at the screen, for the user's own actions: the real boxes unless a test
// installed its own. Work that no person answers is handed dialogs of its own (CapturedDialogs)
// and never changes these, so the user's boxes reach the user whatever else runs.
UserDialogs& userDialogs();
// Installs the user's dialogs for the rest of the run (nullptr restores the real boxes); not
// owned. Only tests answer the user's boxes.
void setUserDialogs(UserDialogs* dialogs);
// The program is ending (a termination signal): no one will answer a box any more. Every open
// box and dialog is closed as Escape would close it, and the real boxes of the rest of the run
// go to stderr, as they do without a screen.
void endBoxes();

}  // namespace fgx01
