/*
 * Answers dialog calls without showing anything: the three kinds of box append their text to one
 * list, and both file dialogs return the name set at construction.
 */
#include "widgets/captured_dialogs.h"

#include <utility>

namespace fgx01 {

CapturedDialogs::CapturedDialogs(QString fileAnswer) : fileAnswer_(std::move(fileAnswer)) {}

void CapturedDialogs::information(QWidget*, const QString& text, QPoint) {
  texts_.push_back(text);
}

// The title is dropped, so a warning and an error look alike in the list.
void CapturedDialogs::warning(QWidget*, const QString&, const QString& text) {
  texts_.push_back(text);
}

void CapturedDialogs::error(QWidget*, const QString&, const QString& text) {
  texts_.push_back(text);
}

QString CapturedDialogs::openFileName(QWidget*, const QString&, const QString&) {
  return fileAnswer_;
}

QString CapturedDialogs::saveFileName(QWidget*, const QString&, const QString&) {
  return fileAnswer_;
}

}  // namespace fgx01
