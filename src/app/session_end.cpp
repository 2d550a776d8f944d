/*
 * Ends open boxes when the application itself receives a quit event.
 */
#include "app/session_end.h"

#include <QEvent>

#include "widgets/user_dialogs.h"

namespace fgx01 {

SessionEnd::SessionEnd(QObject* application) : application_(application) {
  application_->installEventFilter(this);
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == application_ && event->type() == QEvent::Quit) endBoxes();
  // False lets Qt go on to handle the quit.
  return false;
}

}  // namespace fgx01
