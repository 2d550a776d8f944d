#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("FGX01");
  QMainWindow window;
  window.setWindowTitle("FGX01");
  window.setCentralWidget(new QLabel("FGX01 front panel", &window));
  window.setGeometry(21, 6, 452, 355);
  window.show();
  return QApplication::exec();
}
