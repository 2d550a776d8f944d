#pragma once

#include <QString>
#include <vector>

#include "widgets/user_dialogs.h"

namespace fgx01 {

// The boxes of work that no person answers (started over the network or by another program),
// handed to that work instead of userDialogs(): a box is not shown but kept, a file dialog
// answers with a name given beforehand and a text asked for is cancelled. The boxes of everything
// else, the user's own actions meanwhile included, still reach the user.
class CapturedDialogs : public UserDialogs {
 public:
  explicit CapturedDialogs(QString fileAnswer = {});

  void information(QWidget* parent, const QString& text, QPoint topLeft) override;
  void warning(QWidget* parent, const QString& title, const QString& text) override;
  void error(QWidget* parent, const QString& title, const QString& text) override;
  QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& folder, const QString& filter) override;

  // The texts of the boxes that would have been shown, in order.
  const std::vector<QString>& texts() const { return texts_; }

 private:
  QString fileAnswer_;
  std::vector<QString> texts_;
};

}  // namespace fgx01
