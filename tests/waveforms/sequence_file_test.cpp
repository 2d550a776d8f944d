// File > Open... of the Wave Sequence window with names that are no regular files or too large.

#include <sys/stat.h>

#include <QFile>
#include <QPlainTextEdit>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "shell/front_panel_fixture.h"
#include "support/deadline.h"
#include "windows/tform900.h"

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
        RefusedCase{"file larger than 1 MiB",
                    [](const QString& path) {
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write("1\t1000\t0\t10\t10\n");
                      ASSERT_TRUE(file.resize(1024 * 1024 + 1));
                    },
                    "File larger than 1 MiB"},
        RefusedCase{"file with a line of 1001 characters",
                    [](const QString& path) {
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write("1\t1000\t0\t10\t10\n");
                      file.write(QByteArray(1001, '1'));
                    },
                    "line 2 is longer than 1000 characters"},
        RefusedCase{"file of 100001 lines",
                    [](const QString& path) {
                      QFile file(path);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      file.write(QByteArray(100000, '\n') + "1");
                    },
                    "it has more than 100000 lines"}));

// /proc/self/status in kibibytes: the resident size now (VmRSS) or its peak (VmHWM).
long long statusKib(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
    if (line.startsWith(field))
      return line.mid(static_cast<qsizetype>(std::strlen(field)))
          .trimmed()
          .split(' ')[0]
          .toLongLong();
  }
  return -1;
}

struct LargestCase {
  const char* what;
  QByteArray line;  // repeated up to the largest file taken
};

void PrintTo(const LargestCase& c, std::ostream* out) {
  *out << c.what;
}

class LargestSequenceFile : public FrontPanelTest,
                            public ::testing::WithParamInterface<LargestCase> {};

// The largest files taken open without the text area growing the program by more than a small
// multiple of their size (a 16 MiB file of one line used to take 700 MB).
TEST_P(LargestSequenceFile, OpensWithinASmallMultipleOfItsSize) {
  startConnected();
  auto* sequence = new TForm900(*window, window.get());
  sequence->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sequence));
  const QString path = folder.path() + "/steps.txt";
  QByteArray bytes;
  for (int lines = 0; bytes.size() + GetParam().line.size() <= 1024 * 1024 && lines < 100000;
       ++lines) {
    bytes += GetParam().line;
  }
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  // The peak from here on: writing 5 to clear_refs resets it to the present size.
  {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
      GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
  }
  const long long before = statusKib("VmRSS:");
  dialogs.nextFile = path;
  click(sequence->Button2);
  QTest::qWait(100);  // shown and laid out
  const long long peak = statusKib("VmHWM:");
  EXPECT_TRUE(dialogs.boxes.empty());
  // A line end after the last line starts no further line.
  EXPECT_EQ(sequence->Memo1->blockCount(), bytes.count('\n'));
  ASSERT_GT(before, 0);
  EXPECT_LT(peak - before, 64 * 1024) << "KiB more at the peak than before, for a 1 MiB file";
}

INSTANTIATE_TEST_SUITE_P(Files, LargestSequenceFile,
                         ::testing::Values(LargestCase{"empty lines", "\n"},
                                           LargestCase{"steps", "1\t1000\t0\t10\t10\n"},
                                           LargestCase{"lines of 1000 characters",
                                                       QByteArray(1000, '1') + '\n'}));

}  // namespace

}  // namespace fgx01
