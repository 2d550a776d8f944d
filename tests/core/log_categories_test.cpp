/*
 * Checks that failures in the HID, settings, remote and file code come out as Qt warnings, under a
 * category for each area, and that they stay silent by default. A table pairs each category with a
 * function that provokes a real failure and with the words its message must hold. The fixture
 * routes the diagnostics to the categories, a message handler collects what gets through the
 * filter rules in one static list, and TearDown resets these process-wide settings.
 */
#include "widgets/log_categories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLoggingCategory>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "device/hid_link.h"
#include "remote/shared_block.h"
#include "settings/settings_file.h"
#include "support/recording_hid_bus.h"
#include "support/scratch_files.h"
#include "waveforms/library_file.h"

namespace fgx01 {

namespace fs = std::filesystem;

namespace {

struct Message {
  QtMsgType type;
  QString category;
  QString text;
};

// Qt takes a plain function as message handler, with no room for an object, so the handler reaches
// its list through this function.
std::vector<Message>& messages() {
  static std::vector<Message> received;
  return received;
}

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  messages().push_back({type, QString::fromLatin1(context.category), text});
}

// A failure each area reports, made to happen in `folder`; the words the line must hold.
struct FailureCase {
  const char* category;
  std::function<void(const std::string& folder)> cause;
  // Worked out from the folder, as the scratch path is not known until the test runs.
  std::function<std::vector<std::string>(const std::string& folder)> words;
};

// GoogleTest finds this by argument lookup and prints the category instead of the raw bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.category;
}

void failHidWrite(const std::string&) {
  RecordingHidBus bus;
  bus.interfaces = {{"/dev/hidraw4", 0xfedc, 0x0e01}};
  HidLink link(bus);
  link.test0();
  // Set only after test0() has run on a working bus, so the one message comes from the write.
  bus.failWrites = true;
  bus.writeFailure = "No such device";
  link.USBWrite(std::vector<std::uint8_t>{0x14, 0x00});
}

// The settings file's folder is a plain file, which stops even root.
void failSettingsWrite(const std::string& folder) {
  std::ofstream(folder + "/Brastel") << "not a folder";
  SettingsFile file(folder + "/Brastel/FGX01.ini");
  static_cast<void>(file.writeInteger("Menu", "Skin", 2));
}

void refuseBlock(const std::string& folder) {
  const std::string path = folder + "/FGX200Data";
  // The file has exactly the 1000 bytes asked for, which leaves its mode as the reason to refuse
  // it. The mode is set explicitly because the umask could have made it stricter.
  std::ofstream(path) << std::string(1000, '\0');
  ::chmod(path.c_str(), 0644);
  static_cast<void>(SharedBlock::open(path, 1000, SharedBlock::Mode::OpenOrCreate));
}

void failLibraryLoad(const std::string& folder) {
  const auto table = std::make_unique<SourceSamples>();
  static_cast<void>(loadLibraryFile(folder + "/missing.lib", folder + "/~~000.tmp", *table));
}

const FailureCase kFailures[] = {
    {"fgx01.hid", failHidWrite,
     [](const std::string&) -> std::vector<std::string> {
       return {"/dev/hidraw4", "No such device"};
     }},
    {"fgx01.settings", failSettingsWrite,
     [](const std::string& folder) -> std::vector<std::string> {
       return {folder + "/Brastel/FGX01.ini", "Not a directory"};
     }},
    {"fgx01.remote", refuseBlock,
     [](const std::string& folder) -> std::vector<std::string> {
       return {folder + "/FGX200Data", "can be reached by other users (mode 0644)"};
     }},
    {"fgx01.files", failLibraryLoad,
     [](const std::string& folder) -> std::vector<std::string> {
       return {folder + "/missing.lib", "No such file or directory"};
     }},
};

class LogCategories : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no failure is provoked with an
    // empty folder path.
    ASSERT_FALSE(folder.path().empty());
    routeDiagnosticsToCategories();
    messages().clear();
  }
  void TearDown() override {
    // A null handler brings Qt's own back, and an empty rule text drops the rules set by a test.
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());
    setDiagnosticSink(nullptr);
  }

  ScratchFolder folder{"fgx01-remote-test"};
};

TEST_P(LogCategories, EnabledTheyGetOneWarningNamingTheFileAndTheCause) {
  QLoggingCategory::setFilterRules(QStringLiteral("fgx01.*=true"));
  qInstallMessageHandler(recordMessage);
  GetParam().cause(folder.path());
  qInstallMessageHandler(nullptr);
  ASSERT_EQ(messages().size(), 1u);
  const Message& message = messages()[0];
  EXPECT_EQ(message.category, QString::fromLatin1(GetParam().category));
  EXPECT_EQ(message.type, QtWarningMsg);
  for (const std::string& word : GetParam().words(folder.path())) {
    EXPECT_TRUE(message.text.contains(QString::fromStdString(word)))
        << message.text.toStdString() << " lacks " << word;
  }
}

TEST_P(LogCategories, OneCategoryCanBeEnabledAlone) {
  // For the HID area the rule reads fgx01.hid.warning=true. All the failures in the table are then
  // provoked, and exactly one message may pass.
  QLoggingCategory::setFilterRules(QStringLiteral("%1.warning=true").arg(GetParam().category));
  qInstallMessageHandler(recordMessage);
  for (const FailureCase& c : kFailures) {
    // A fresh folder for each failure keeps the files left by one from changing the outcome of the
    // next.
    ScratchFolder own{"fgx01-remote-test"};
    c.cause(own.path());
  }
  qInstallMessageHandler(nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].category, QString::fromLatin1(GetParam().category));
}

// Sets neither rules nor a handler, so an enabled category would write to stderr through Qt's
// default handler.
TEST_P(LogCategories, QuietByDefault) {
  ::testing::internal::CaptureStderr();
  GetParam().cause(folder.path());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Areas, LogCategories, ::testing::ValuesIn(kFailures));

}  // namespace

}  // namespace fgx01
