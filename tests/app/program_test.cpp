#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, started as a user would start it, on the offscreen platform.
namespace {

QProcessEnvironment offscreenEnvironment(const QTemporaryDir& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_DATA_HOME", home.path() + "/data");
  return environment;
}

TEST(Program, VersionAndHelpNeedNoDisplay) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  program.setProcessEnvironment(environment);
  program.start(FGX01_PROGRAM, {"--version"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(program.readAllStandardOutput().trimmed(), QByteArray("fgx01 ") + FGX01_VERSION);

  program.start(FGX01_PROGRAM, {"--help"});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(program.readAllStandardOutput().contains("--virtual-device <file>"));
}

TEST(Program, TerminationSendsTheCloseCommandAndStoresTheSettings) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString capture = home.path() + "/reports.bin";
  QProcess program;
  program.setProcessEnvironment(offscreenEnvironment(home));
  program.start(FGX01_PROGRAM, {"--virtual-device", capture});
  ASSERT_TRUE(program.waitForStarted(10000));
  // Past the start-up probe, so the virtual generator is open.
  QTest::qWait(1500);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

  QFile reports(capture);
  ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
  QByteArray expected(65, '\0');
  expected[1] = 20;
  EXPECT_EQ(reports.readAll(), expected) << "nothing but the close command";
  EXPECT_TRUE(QFile::exists(home.path() + "/data/Brastel/FGX01/FGX01.ini"));
}

}  // namespace
