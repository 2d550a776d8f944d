/*
 * Shows messages and file choosers as modal Qt dialogs behind a replaceable interface.
 * userDialogs() gives the object last passed to setUserDialogs(), or the built-in QtDialogs while
 * that is null, so callers ask for it at each use instead of keeping the reference.
 */
#include "panel/user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Texts may break their lines with a carriage return alone, which a label would not show.
QString withLineBreaks(QString text) {
  // Pairs go first: replacing single carriage returns first would turn each pair into two line
  // breaks.
  return text.replace("\r\n", "\n").replace('\r', '\n');
}

class QtDialogs : public UserDialogs {
 public:
  void information(QWidget* parent, const QString& text, QPoint topLeft) override {
    // Built by hand because QMessageBox's static functions take no position; it is moved before
    // exec() shows it.
    QMessageBox box(QMessageBox::Information, applicationTitle(), withLineBreaks(text),
                    QMessageBox::Ok, parent);
    box.move(topLeft);
    box.exec();
  }
  void warning(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::warning(parent, title, withLineBreaks(text));
  }
  void error(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::critical(parent, title, withLineBreaks(text));
  }
  QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
  }
  QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    return QFileDialog::getSaveFileName(parent, QString(), folder, filter);
  }

 private:
  static QString applicationTitle() { return QStringLiteral("FGX01"); }
};

UserDialogs* installed = nullptr;

}  // namespace

UserDialogs& userDialogs() {
  static QtDialogs real;
  return installed != nullptr ? *installed : real;
}

// Ownership stays with the caller: dialogs must live until another object or null is set.
void setUserDialogs(UserDialogs* dialogs) {
  installed = dialogs;
}
