/*
 * These tests write a command into the mailbox slots, run one timer poll by hand, and look at what
 * came of it: the result slot, the generator state, the reports on the bus, the presets file and
 * the diagnostics. The fixture supplies the mailbox access and the write-then-poll step, and
 * startRemote comes before the first command in each test. The presets file is read back through a
 * separate PresetStore on the same path, so a save counts only once it is on disk. Failures must
 * stay silent on screen, which is why the tests with failing commands also check that no dialog
 * box appeared.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "remote/remote_slots.h"
#include "remote_panel_fixture.h"
#include "settings/preset_store.h"
#include "support/recorded_reports.h"

namespace fgx01 {

// The preset commands of the "MXS200Data" mailbox, polled by the real remote-control window of a
// main window over a recording bus.
namespace {

namespace mx = remote_slots;

class PresetCommandTest : public RemotePanelTest {
 public:
  SharedBlock& mailbox() { return blocks->MXS200Data(); }

  std::string presetsPath() const {
    return QFile::encodeName(folders.settings + "/FGX01-presets.ini").toStdString();
  }

  // Writes the command as fgx01ctl does, the command slot last, and lets the window poll once.
  void send(std::int32_t command, std::int32_t argument, const std::string& name = {}) {
    // The length counts bytes, not characters, and each byte takes one slot. Slots beyond the name
    // keep their old contents.
    mailbox().set(mx::kPresetNameLength, static_cast<std::int32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) {
      // Through unsigned char, a byte such as 0xC3 is stored as 195 and not as a negative number
      // where char is signed.
      mailbox().set(mx::kPresetNameStart + i, static_cast<unsigned char>(name[i]));
    }
    // Cleared so that an error code left by an earlier command cannot be taken for this one's.
    mailbox().set(mx::kPresetResult, 0);
    mailbox().set(mx::kArgument, argument);
    mailbox().set(mx::kCommand, command);
    window->Formx1->FastTimer1Timer();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(mailbox().get(mx::kCommand), 0) << "consumed";
  }

  std::int32_t result() { return mailbox().get(mx::kPresetResult); }
};

TEST_F(PresetCommandTest, SaveGivesTheNameAndRecallRestoresWithTheOutputOff) {
  startRemote();
  window->selectRange(4);
  window->setValues(250, 0.5, 3);
  window->applyNow();
  click(controls.GrSpeedButton12);
  const GeneratorState saved = state();
  // The two-byte letter makes this 13 characters but 14 bytes, so a length counted in characters
  // would cut the name short.
  const std::string name = "Scope \xC3\xBC check";

  send(mx::kPresetSaveCommand, 6, name);
  EXPECT_EQ(result(), mx::kPresetDone);
  const std::optional<PanelPreset> stored = PresetStore(presetsPath()).slot(6);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, name);
  EXPECT_EQ(stored->waveform, static_cast<int>(WaveformKind::Square));
  EXPECT_EQ(stored->rangeCode, 4);
  EXPECT_EQ(stored->frequency, saved.frequencySetting);

  // Moves range, values and waveform button away from what was saved, so that the checks below can
  // pass only if the recall restores them.
  window->selectRange(6);
  window->setValues(3, 0, 6);
  click(controls.GrSpeedButton11);
  // Leaves only the recall's own writes for the report check below.
  bus.writes.clear();
  send(mx::kPresetRecallCommand, 6);
  EXPECT_EQ(result(), mx::kPresetDone);
  EXPECT_EQ(state().rangeCode, 4);
  EXPECT_EQ(state().frequencySetting, saved.frequencySetting);
  EXPECT_EQ(state().amplitudeSetting, saved.amplitudeSetting);
  EXPECT_EQ(state().offsetCode, saved.offsetCode);
  EXPECT_TRUE(state().outputOff);
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  // Without this, the loop below would pass on an empty list.
  ASSERT_FALSE(bus.writes.empty());
  for (const Bytes& report : reports()) {
    // Byte 2 equal to 5 picks out the level reports, and byte 8 is nonzero when the output is on.
    // Looking at every one catches a brief switch-on that the final state would hide.
    if (report[2] == 5) {
      EXPECT_EQ(report[8], 0) << "a level report switched the output on";
    }
  }

  send(mx::kPresetClearCommand, 6);
  EXPECT_EQ(result(), mx::kPresetDone);
  EXPECT_FALSE(PresetStore(presetsPath()).slot(6));
  EXPECT_TRUE(dialogs.boxes.empty());
}

// Each failure: its result code, and a line in the diagnostics, never a box.
TEST_F(PresetCommandTest, FailuresAreToldInTheResultSlotAndTheDiagnostics) {
  // The library directory exists but gone.lib is not put in it, so the recall fails on the file
  // alone.
  QDir(folder.path()).mkpath("lib");
  startRemote();
  PanelPreset withLibrary;
  withLibrary.name = "lost";
  withLibrary.rangeCode = 3;
  withLibrary.libraryFile = "gone.lib";
  ASSERT_TRUE(PresetStore(presetsPath()).save(7, withLibrary));
  struct Case {
    const char* situation;
    std::function<void(PresetCommandTest&)> send;
    std::int32_t result;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"recall of an empty slot", [](auto& t) { t.send(mx::kPresetRecallCommand, 2); },
       mx::kPresetEmpty, "remote preset recall 2: preset 2 is empty"},
      {"slot 0", [](auto& t) { t.send(mx::kPresetSaveCommand, 0, "x"); }, mx::kPresetNoSuchSlot,
       "remote preset save 0: there is no preset slot 0"},
      {"slot 10", [](auto& t) { t.send(mx::kPresetClearCommand, 10); }, mx::kPresetNoSuchSlot,
       "remote preset clear 10: there is no preset slot 10"},
      {"a name longer than the block",
       [](auto& t) {
         // Written by hand because send takes the length from the name itself. The length is 69 +
         // 1 = 70, one past the longest allowed, and no characters are needed.
         t.mailbox().set(mx::kPresetNameLength, mx::kLongestPresetName + 1);
         t.mailbox().set(mx::kArgument, 1);
         t.mailbox().set(mx::kCommand, mx::kPresetSaveCommand);
         t.window->Formx1->FastTimer1Timer();
       },
       mx::kPresetBadName, "remote preset save 1: the name's length 70 is outside 0 to 69"},
      {"a library file that does not load", [](auto& t) { t.send(mx::kPresetRecallCommand, 7); },
       mx::kPresetLibraryMissing,
       "remote preset recall 7: preset 7 was recalled without its library file gone.lib, which "
       "did not load"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so that the last report cannot be one from the case before.
    const RecordedReports diagnostics;
    c.send(*this);
    EXPECT_EQ(result(), c.result) << c.situation;
    ASSERT_FALSE(diagnostics.reports().empty()) << c.situation;
    EXPECT_EQ(diagnostics.reports().back().area, DiagnosticArea::Remote) << c.situation;
    EXPECT_EQ(diagnostics.reports().back().what, c.diagnostic) << c.situation;
  }
  EXPECT_EQ(state().rangeCode, 3) << "the rest of the preset is recalled without its file";
  EXPECT_FALSE(PresetStore(presetsPath()).slot(1)) << "nothing saved with a bad name";
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PresetCommandTest, ASaveThatCannotWriteTheFileSaysSo) {
  startRemote();
  // The open below can create the lock file but not the directory it belongs in.
  ASSERT_TRUE(QDir().mkpath(folders.settings));
  const int lockFd = ::open((presetsPath() + PresetStore::kLockSuffix).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lockFd, 0);
  // flock locks belong to the open file description, so this one blocks the store's own attempt
  // even within the same process. It is held across the send and released by the close.
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  const RecordedReports diagnostics;
  send(mx::kPresetSaveCommand, 1, "blocked");
  ::close(lockFd);
  EXPECT_EQ(result(), mx::kPresetNotStored);
  ASSERT_FALSE(diagnostics.reports().empty());
  EXPECT_NE(diagnostics.reports().back().what.find("another program has been saving presets"),
            std::string::npos)
      << diagnostics.reports().back().what;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(presetsPath())));
  EXPECT_TRUE(dialogs.boxes.empty());
}

// The slots are set directly because send would zero the result. The value 42 shows whether the
// slot was touched, and argument 1 is a valid preset slot, so a command wrongly handled as a
// preset save would leave a file behind.
TEST_F(PresetCommandTest, OtherCommandsLeaveTheResultSlotAlone) {
  startRemote();
  for (const std::int32_t command : {3, 13, 18, 99, -1}) {
    mailbox().set(mx::kPresetResult, 42);
    mailbox().set(mx::kArgument, 1);
    mailbox().set(mx::kCommand, command);
    window->Formx1->FastTimer1Timer();
    EXPECT_EQ(mailbox().get(mx::kCommand), 0) << command;
    EXPECT_EQ(mailbox().get(mx::kPresetResult), 42) << command;
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(presetsPath())));
}

}  // namespace

}  // namespace fgx01
