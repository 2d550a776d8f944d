// File > Open... of the Wave Sequence window with names that are no regular files or too large.

#include <sys/stat.h>

#include <QPlainTextEdit>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "shell/front_panel_fixture.h"
#include "support/deadline.h"
#include "waveforms/tform900.h"

namespace fgx01 {

namespace {

struct RefusedCase {
  const char* situation;
  // Puts the file at the given path.
  void (*make)(const QString& path);
  const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.situation;
}

void linkTo(const char* target, const QString& path) {
  if (!QFileInfo::exists(QString::fromLatin1(target))) GTEST_SKIP() << "no " << target;
  ASSERT_TRUE(QFile::link(QString::fromLatin1(target), path));
}

class SequenceFileRefused : public FrontPanelTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SequenceFileRefused, OpenFailsAtOnceWithABoxNamingTheFileAndTheReason) {
  startConnected();
  auto* sequence = new TForm900(*window, window.get());
  sequence->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
  const QString path = folder.path() + "/steps.txt";
  GetParam().make(path);
  if (IsSkipped() || HasFatalFailure()) return;

  dialogs.nextFile = path;
  {
    const Deadline deadline(std::string("opening a sequence file that is a ") +
                            GetParam().situation);
    click(sequence->Button2);
  }
  EXPECT_TRUE(sequence->Memo1->toPlainText().isEmpty());
  EXPECT_EQ(sequence->SequenceFileName, path);
  EXPECT_EQ(sequence->windowTitle(), "Wave Sequence");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "error");
  EXPECT_EQ(dialogs.boxes[0].title, "FGX01");
  EXPECT_EQ(dialogs.boxes[0].text,
            "Cannot read " + path + ": " + QString::fromLatin1(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SequenceFileRefused,
    ::testing::Values(
        RefusedCase{"FIFO",
                    [](const QString& path) {
                      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0)
                          << std::strerror(errno);
                    },
                    "Not a regular file"},
        RefusedCase{"link to /dev/zero", [](const QString& path) { linkTo("/dev/zero", path); },
                    "Not a regular file"},
        RefusedCase{"link to /dev/urandom",
                    [](const QString& path) { linkTo("/dev/urandom", path); },
                    "Not a regular file"},
        RefusedCase{"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
                    "Not a regular file"},
        RefusedCase{"file larger than 16 MiB",
                    [](const QString& path) {
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write("1\t1000\t0\t10\t10\n");
                      ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
                    },
                    "File larger than 16 MiB"}));

}  // namespace

}  // namespace fgx01
