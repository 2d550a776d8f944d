#include <gtest/gtest.h>

#include <QApplication>

// GUI tests need one application object for the whole run; the platform is the offscreen one,
// so no display is opened.
int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
