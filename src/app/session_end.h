#pragma once

#include <QObject>

namespace fgx01 {

// A logout through the session manager asks the application to quit (its "die" arrives as a
// QEvent::Quit), and Qt answers by closing the windows: no one is there to answer a box any more,
// as after a termination signal, so the boxes end before the main window's close runs. The
// program's own quit, at the end of its close, comes after every box.
class SessionEnd : public QObject {
 public:
  // Watches application's events from now on.
  explicit SessionEnd(QObject* application);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QObject* application_;
};

}  // namespace fgx01
