#include "widgets/user_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>

#include "widgets/window_placement.h"

namespace fgx01 {

namespace {

// Texts may break their lines with a carriage return alone, which a label would not show.
QString withLineBreaks(QString text) {
  return text.replace("\r\n", "\n").replace('\r', '\n');
}

// The boxes of a run without a screen (the offscreen platform): no one could answer a box, so its
// text goes to stderr and the program goes on as if it had been answered.
class TextDialogs : public UserDialogs {
 public:
  void information(QWidget*, const QString& text, QPoint) override {
    say(QStringLiteral("FGX01"), text);
  }
  void warning(QWidget*, const QString& title, const QString& text) override { say(title, text); }
  void error(QWidget*, const QString& title, const QString& text) override { say(title, text); }
  QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }

 private:
  static void say(const QString& title, const QString& text) {
    std::fprintf(stderr, "fgx01: %s: %s\n", qPrintable(title),
                 qPrintable(withLineBreaks(text).replace('\n', ' ')));
  }
};

bool runsWithoutScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A box whose text can be selected and copied: a file name, an address or a reason to look up.
void showBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
             std::optional<QPoint> topLeft = std::nullopt) {
  QMessageBox box(icon, title, withLineBreaks(text), QMessageBox::Ok, parent);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (topLeft) {
    box.move(*topLeft);
    // Its size is known once it has laid out its text; the corner asked for may leave it partly
    // off the screen.
    box.adjustSize();
    keepOnScreen(&box);
  }
  box.exec();
}

class QtDialogs : public UserDialogs {
 public:
  void information(QWidget* parent, const QString& text, QPoint topLeft) override {
    showBox(QMessageBox::Information, parent, applicationTitle(), text, topLeft);
  }
  void warning(QWidget* parent, const QString& title, const QString& text) override {
    showBox(QMessageBox::Warning, parent, title, text);
  }
  void error(QWidget* parent, const QString& title, const QString& text) override {
    showBox(QMessageBox::Critical, parent, title, text);
  }
  QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
  }
  QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) override {
    return QFileDialog::getSaveFileName(parent, QString(), folder, filter);
  }
  std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& text) override {
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &accepted);
    if (!accepted) return std::nullopt;
    return answer;
  }

 private:
  static QString applicationTitle() { return QStringLiteral("FGX01"); }
};

UserDialogs* installed = nullptr;
bool boxesEnded = false;

}  // namespace

std::optional<QString> UserDialogs::askText(QWidget*, const QString&, const QString&,
                                            const QString&) {
  return std::nullopt;
}

UserDialogs& userDialogs() {
  static QtDialogs real;
  static TextDialogs text;
  if (installed != nullptr) return *installed;
  if (boxesEnded || runsWithoutScreen()) return text;
  return real;
}

void endBoxes() {
  boxesEnded = true;
  // A box may have opened another; closing one returns from its event loop.
  for (int nested = 0; nested < 8; ++nested) {
    auto* const box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // As Escape would; a box without an Escape button ignores close() and reject().
    box->done(QDialog::Rejected);
  }
}

void setUserDialogs(UserDialogs* dialogs) {
  installed = dialogs;
}

}  // namespace fgx01
