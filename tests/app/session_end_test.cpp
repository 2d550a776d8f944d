#include "app/session_end.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace fgx01 {

namespace {

// The session manager's "die" reaches the application as a QEvent::Quit: an open box closes as
// Escape would close it. Any other event, or a quit asked of another object, leaves it open.
TEST(SessionEnd, TheSessionsQuitClosesTheOpenBox) {
  QObject application;
  QObject other;
  const SessionEnd sessionEnd(&application);
  const struct {
    const char* name;
    QObject* receiver;
    QEvent::Type type;
    int result;
  } cases[] = {
      {"quit of the application", &application, QEvent::Quit, QDialog::Rejected},
      {"another event of the application", &application, QEvent::User, QDialog::Accepted},
      {"quit of another object", &other, QEvent::Quit, QDialog::Accepted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog box;
    QTimer::singleShot(0, [&c] {
      QEvent event(c.type);
      QCoreApplication::sendEvent(c.receiver, &event);
    });
    // Answers the box should it still be open.
    QTimer::singleShot(300, &box, [&box] { box.done(QDialog::Accepted); });
    EXPECT_EQ(box.exec(), c.result);
  }
}

}  // namespace

}  // namespace fgx01
