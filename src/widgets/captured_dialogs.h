#pragma once

#include <QString>
#include <vector>

#include "widgets/user_dialogs.h"

namespace fgx01 {

// While it lives, the boxes of the program are not shown but kept, a file dialog answers with a
// name given beforehand and a text asked for is cancelled: work started over the network or by
// another program must never wait for a person.
class CapturedDialogs : public UserDialogs {
 public:
  explicit CapturedDialogs(QString fileAnswer = {});
  ~CapturedDialogs() override;
  CapturedDialogs(const CapturedDialogs&) = delete;
  CapturedDialogs& operator=(const CapturedDialogs&) = delete;

  void information(QWidget* parent, const QString& text, QPoint topLeft) override;
  void warning(QWidget* parent, const QString& title, const QString& text) override;
  void error(QWidget* parent, const QString& title, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) override;

  // The texts of the boxes that would have been shown, in order.
  const std::vector<QString>& texts() const { return texts_; }

 private:
  UserDialogs* previous_;
  QString fileAnswer_;
  std::vector<QString> texts_;
};

}  // namespace fgx01
