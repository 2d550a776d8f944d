#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <cstdio>

// A plain main window of the program's size with a menu bar: the baseline for start-up time and
// resident memory. It says "shown" on stderr once it is on screen.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("File"));
  window.resize(452, 355);
  window.show();
  QApplication::processEvents();
  std::fprintf(stderr, "shown\n");
  return QApplication::exec();
}
