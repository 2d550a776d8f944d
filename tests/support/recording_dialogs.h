#pragma once

#include <QEventLoop>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

#include "widgets/user_dialogs.h"

namespace fgx01 {

// Answers every box and remembers what was shown; installed for the lifetime of the object. By
// default a box is answered at once; with modalMilliseconds set, each box first runs its own event
// loop for that long, as a real modal box does while its user reads it, so timers and other
// events go on underneath.
class RecordingDialogs : public UserDialogs {
 public:
  struct Box {
    QString kind;  // "information", "warning", "error" or "askText" (text: the prompt)
    QString title;
    QString text;
    QPoint topLeft;
  };

  RecordingDialogs() { setUserDialogs(this); }
  ~RecordingDialogs() override { setUserDialogs(nullptr); }
  RecordingDialogs(const RecordingDialogs&) = delete;
  RecordingDialogs& operator=(const RecordingDialogs&) = delete;

  void information(QWidget*, const QString& text, QPoint topLeft) override {
    boxes.push_back({QStringLiteral("information"), QString(), text, topLeft});
    stayOpen();
  }
  void warning(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({QStringLiteral("warning"), title, text, {}});
    stayOpen();
  }
  void error(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({QStringLiteral("error"), title, text, {}});
    stayOpen();
  }
  QString openFileName(QWidget*, const QString&, const QString&) override { return nextFile; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return nextFile; }
  std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt,
                                 const QString& text) override {
    boxes.push_back({QStringLiteral("askText"), title, prompt, {}});
    askedWith.push_back(text);
    return nextText;
  }

  std::vector<Box> boxes;
  int modalMilliseconds = 0;
  QString nextFile;                 // the answer of the next file dialog; empty means cancelled
  std::vector<QString> askedWith;   // the text each askText() started with
  std::optional<QString> nextText;  // the answer of askText(); nullopt means cancelled

 private:
  void stayOpen() const {
    if (modalMilliseconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(modalMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

}  // namespace fgx01
