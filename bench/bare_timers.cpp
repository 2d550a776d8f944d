#include <QApplication>
#include <QTimer>
#include <QWidget>

// A plain window with the two timers of the remote-control pollers (50 ms and a precise 10 ms)
// and nothing else: the baseline for the program's idle CPU use.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(452, 355);
  window.show();
  QTimer generatorPoll;
  generatorPoll.setInterval(50);
  QTimer mailboxPoll;
  mailboxPoll.setTimerType(Qt::PreciseTimer);
  mailboxPoll.setInterval(10);
  QObject::connect(&generatorPoll, &QTimer::timeout, [&] {
    generatorPoll.stop();
    generatorPoll.start();
  });
  QObject::connect(&mailboxPoll, &QTimer::timeout, [&] {
    mailboxPoll.stop();
    mailboxPoll.start();
  });
  generatorPoll.start();
  mailboxPoll.start();
  return QApplication::exec();
}
