#pragma once

#include <QPoint>
#include <QString>
#include <vector>

#include "panel/user_dialogs.h"

// Answers every box at once and remembers what was shown; installed for the lifetime of the
// object.
class RecordingDialogs : public UserDialogs {
 public:
  struct Box {
    QString kind;  // "information", "warning" or "error"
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
  }
  void warning(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({QStringLiteral("warning"), title, text, {}});
  }
  void error(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({QStringLiteral("error"), title, text, {}});
  }
  QString openFileName(QWidget*, const QString&, const QString&) override { return nextFile; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return nextFile; }

  std::vector<Box> boxes;
  QString nextFile;  // the answer of the next file dialog; empty means cancelled
};
