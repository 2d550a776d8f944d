/*
 * Checks how presets pass between the panel, the Presets menu and the presets file, with menu
 * actions triggered directly and dialogs answered by a recorder. The tests write the file through
 * the menu, or behind its back with a PresetStore or raw bytes, open the menu so that it reads the
 * file, then compare item texts, panel state, bus reports and file bytes. The items show what was
 * last read, so a change made outside the menu needs openMenu() before an item is looked at or
 * triggered.
 */
#include "shell/preset_menu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "front_panel_fixture.h"
#include "settings/preset_store.h"

namespace fgx01 {

// The Presets menu of a real main window over a recording bus, its presets file in the test's
// settings folder.
namespace {

class PresetMenuTest : public FrontPanelTest {
 protected:
  // The menu is looked up in the current window at each call. The reference must not be kept
  // across window.reset(), which destroys the menu together with its window.
  PresetMenu& menu() {
    auto* found = window->findChild<PresetMenu*>();
    EXPECT_NE(found, nullptr);
    return *found;
  }

  std::string presetsPath() const {
    return QFile::encodeName(folders.settings + "/FGX01-presets.ini").toStdString();
  }

  // A file that cannot be opened gives "(none)", unlike the empty array of an empty file, so
  // comparing the bytes before and after also notices a file that appeared or vanished.
  QByteArray fileBytes() const {
    QFile file(QString::fromStdString(presetsPath()));
    if (!file.open(QIODevice::ReadOnly)) return "(none)";
    return file.readAll();
  }

  // Afterwards the file holds exactly these bytes; with {} this just makes the folder and an empty
  // file, so that both exist before a test saves through PresetStore. A failing ASSERT leaves this
  // helper, not the test that called it.
  void writeFile(const QByteArray& bytes) const {
    ASSERT_TRUE(QDir().mkpath(folders.settings));
    QFile file(QString::fromStdString(presetsPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  // Opens the menu as a user does, so that it reads the file, and closes it again.
  void openMenu() {
    // popup() returns at once, where exec() would wait in an event loop of its own and hold up the
    // test.
    menu().Presets->popup(window->mapToGlobal(QPoint(0, 0)));
    menu().Presets->hide();
  }

  // A triangle of 7 kHz (7 in the 10k range), 4 Vpp, offset -1 V, a logarithmic sweep set up.
  void setUpTriangle() {
    window->selectRange(6);
    window->setValues(7, -1, 4);
    window->applyNow();
    controls.Edit3->setText("200");
    controls.Edit4->setText("3000");
    controls.Edit9->setText("4");
    controls.Log->setChecked(true);
    // The click chooses the triangle and leaves the output on, which the checks below confirm. The
    // restart test needs this: its preset is saved with the output on, yet must come back with it
    // off.
    click(controls.GrSpeedButton13);
    ASSERT_EQ(state().waveformKind, WaveformKind::Triangle);
    ASSERT_FALSE(state().outputOff);
  }

  // Every level report sent since the last clear keeps the output off.
  void expectOutputStaysOff(const char* when) {
    // With no writes the loop below would check nothing and pass. The caller clears bus.writes
    // before the action it checks, or earlier reports with the output on would count too.
    ASSERT_FALSE(bus.writes.empty()) << when << ": the generator is told";
    for (const Bytes& report : reports()) {
      // Byte 2 tells the packets apart, 5 being a level report, and byte 8 is that report's output
      // switch.
      if (report[2] == 5) {
        EXPECT_EQ(report[8], 0) << when << ": a level report switched it on";
      }
    }
  }
};

TEST_F(PresetMenuTest, StandsBeforeHelpWithItsThreeSlotMenus) {
  startConnected();
  const QList<QAction*> bar = window->menuBar()->actions();
  const auto at = std::find(bar.begin(), bar.end(), menu().Presets->menuAction());
  ASSERT_NE(at, bar.end());
  ASSERT_NE(at + 1, bar.end());
  EXPECT_EQ((*(at + 1))->text().remove('&'), "Help");
  EXPECT_EQ(menu().Presets->title(), "&Presets");
  EXPECT_EQ(menu().SavePreset->title(), "&Save Preset");
  EXPECT_EQ(menu().RecallPreset->title(), "&Recall Preset");
  EXPECT_EQ(menu().ClearPreset->title(), "&Clear Preset");
  for (int number = 1; number <= PresetStore::kSlots; ++number) {
    // Slots count from 1 in the texts and in the store, the item arrays from 0: "&3: (empty)"
    // belongs to index 2.
    const auto index = static_cast<std::size_t>(number - 1);
    const QString empty = QStringLiteral("&%1: (empty)").arg(number);
    EXPECT_EQ(menu().SaveItems[index]->text(), empty);
    EXPECT_TRUE(menu().SaveItems[index]->isEnabled());
    EXPECT_EQ(menu().RecallItems[index]->text(), empty);
    EXPECT_FALSE(menu().RecallItems[index]->isEnabled()) << "nothing to recall";
    EXPECT_FALSE(menu().ClearItems[index]->isEnabled()) << "nothing to clear";
  }
}

TEST_F(PresetMenuTest, SavedWithANameRecalledAfterARestartWithTheOutputOffAndCleared) {
  startConnected();
  setUpTriangle();
  const GeneratorState saved = state();

  // nextText is the answer the name question will get, so it is set before trigger(); emptied by
  // reset(), it makes the question end as cancelled.
  dialogs.nextText = "Bench triangle";
  menu().SaveItems[2]->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "askText");
  EXPECT_EQ(dialogs.boxes[0].title, "Save Preset");
  EXPECT_EQ(dialogs.boxes[0].text, "Name of preset 3:");
  EXPECT_EQ(dialogs.askedWith.back(), "") << "a new slot starts without a name";
  openMenu();
  EXPECT_EQ(menu().RecallItems[2]->text(), "&3: Bench triangle");
  EXPECT_TRUE(menu().RecallItems[2]->isEnabled());

  // Saving again starts with the old name; cancelling leaves the file as it was.
  const QByteArray before = fileBytes();
  dialogs.nextText.reset();
  menu().SaveItems[2]->trigger();
  EXPECT_EQ(dialogs.askedWith.back(), "Bench triangle");
  EXPECT_EQ(fileBytes(), before);

  // Qt reads a single & in a menu text as the mark before a shortcut letter and && as a plain &,
  // so this name has to be doubled for display.
  dialogs.nextText = "R&D";
  menu().SaveItems[3]->trigger();
  openMenu();
  EXPECT_EQ(menu().RecallItems[3]->text(), "&4: R&&D") << "an & in a name is no mnemonic";

  // Destroying the window drops what its menu held in memory, so what the next one shows has to
  // come from the file.
  window->close();
  window.reset();
  start();
  runStartupTicks();
  bus.writes.clear();
  // The fresh panel must differ from the saved state, or the comparisons after the recall would
  // hold without any recall.
  ASSERT_NE(state().rangeCode, saved.rangeCode);
  openMenu();
  ASSERT_TRUE(menu().RecallItems[2]->isEnabled());
  menu().RecallItems[2]->trigger();
  EXPECT_EQ(state().rangeCode, saved.rangeCode);
  EXPECT_EQ(state().frequencySetting, saved.frequencySetting);
  EXPECT_EQ(state().amplitudeSetting, saved.amplitudeSetting);
  EXPECT_EQ(state().offsetCode, saved.offsetCode);
  EXPECT_EQ(controls.Edit3->text(), "200");
  EXPECT_EQ(controls.Edit4->text(), "3000");
  EXPECT_EQ(controls.Edit9->text(), "4");
  EXPECT_TRUE(controls.Log->isChecked());
  EXPECT_TRUE(state().outputOff);
  EXPECT_FALSE(controls.GrSpeedButton13->isChecked());
  expectOutputStaysOff("recall");
  // The recorder's list runs on across the restart: the question for slot 3, the cancelled one for
  // slot 3 and the one for slot 4 make three.
  EXPECT_EQ(dialogs.boxes.size(), 3u) << "the two names asked, no other box";

  menu().ClearItems[2]->trigger();
  openMenu();
  EXPECT_EQ(menu().RecallItems[2]->text(), "&3: (empty)");
  EXPECT_FALSE(menu().RecallItems[2]->isEnabled());
  EXPECT_TRUE(menu().RecallItems[3]->isEnabled()) << "the other slot stays";
  EXPECT_FALSE(fileBytes().contains("[Preset3]"));
  EXPECT_EQ(dialogs.boxes.size(), 3u) << "clearing asks nothing";
}

TEST_F(PresetMenuTest, ShowsWhatAnotherProgramSavedWhenItOpens) {
  startConnected();
  PanelPreset preset;
  preset.name = "from a script";
  // This separate PresetStore writes the file without the menu taking part; its slot 5 is the item
  // at index 4.
  ASSERT_TRUE(PresetStore(presetsPath()).save(5, preset));
  EXPECT_FALSE(menu().RecallItems[4]->isEnabled()) << "not read before the menu opens";
  openMenu();
  EXPECT_EQ(menu().RecallItems[4]->text(), "&5: from a script");
  EXPECT_TRUE(menu().RecallItems[4]->isEnabled());
}

TEST_F(PresetMenuTest, ACorruptFileIsToldOnceAndKeptByteForByte) {
  PanelPreset preset;
  preset.name = "good";
  preset.rangeCode = 4;
  preset.frequency = 50;
  writeFile({});
  ASSERT_TRUE(PresetStore(presetsPath()).save(1, preset));
  QByteArray text = fileBytes();
  // The added section has no Waveform and a Frequency that is not a number; the warning expected
  // below names the missing Waveform. Slot 1 before it stays readable, so one damaged slot must
  // not spoil another.
  text += "\n[Preset2]\nName=bad\nFrequency=abc\n";
  writeFile(text);
  startConnected();

  openMenu();
  EXPECT_EQ(menu().RecallItems[1]->text(), "&2: (cannot be read)");
  EXPECT_FALSE(menu().RecallItems[1]->isEnabled());
  EXPECT_TRUE(menu().ClearItems[1]->isEnabled()) << "a damaged slot can be cleared";
  EXPECT_TRUE(dialogs.boxes.empty()) << "opening the menu shows no box";

  // Recalling the good slot 1 is what brings up the warning about slot 2.
  menu().RecallItems[0]->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromStdString(presetsPath())));
  EXPECT_TRUE(dialogs.boxes[0].text.contains("preset 2 cannot be read (it has no Waveform)"))
      << dialogs.boxes[0].text.toStdString();
  EXPECT_EQ(state().rangeCode, 4) << "the good preset is recalled all the same";
  EXPECT_EQ(state().frequencySetting, 50);

  menu().RecallItems[0]->trigger();
  openMenu();
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "the same problem is told once";
  EXPECT_EQ(fileBytes(), text);

  // Saving another slot keeps the damaged one as it is.
  dialogs.nextText = "more";
  menu().SaveItems[2]->trigger();
  // The new section must follow the old bytes. Writing the file anew from the values read would
  // lose the damaged text, such as Frequency=abc.
  EXPECT_TRUE(fileBytes().startsWith(text));
}

// A presets file edited by hand, or written by another program, may hold values the generator
// cannot make: a recall limits them as the panel's own entries would.
TEST_F(PresetMenuTest, ARecallLimitsWhatTheGeneratorCannotMake) {
  struct Case {
    double amplitude;
    int rangeCode;
    double frequency;
    double heldAmplitude;
    double heldFrequency;
  };
  // The last two numbers of a row are what the panel must hold: 1000 V becomes 10, -3 V becomes
  // 0.2. The window is kept from row to row, and each row expects another amplitude or frequency
  // than the one before, so a recall that did nothing would fail.
  const Case cases[] = {
      {1000, 5, 1000, 10, 1000},  {-3, 5, 1000, 0.2, 1000},
      {1e300, 5, 1000, 10, 1000}, {4, 6, 1e9, 4, 10000},  // the top of "10k"
      {4, 6, -50, 4, 1000},                               // its bottom
  };
  writeFile({});
  startConnected();
  for (const Case& c : cases) {
    PanelPreset preset;
    preset.name = "edited";
    preset.waveform = 1;
    preset.amplitude = c.amplitude;
    preset.rangeCode = c.rangeCode;
    preset.frequency = c.frequency;
    ASSERT_TRUE(PresetStore(presetsPath()).save(1, preset));
    openMenu();
    menu().RecallItems[0]->trigger();
    // What the panel holds is what the readouts and VOLT? show.
    EXPECT_EQ(state().amplitudeSetting, c.heldAmplitude) << c.amplitude;
    EXPECT_EQ(state().frequencySetting, c.heldFrequency) << c.frequency;
  }
}

// Another program of the user holding the presets' lock longer than a save waits makes saving
// and clearing fail.
TEST_F(PresetMenuTest, ASaveOrClearThatFailsIsToldAndTheFileStays) {
  writeFile({});
  PanelPreset preset;
  preset.name = "kept";
  ASSERT_TRUE(PresetStore(presetsPath()).save(1, preset));
  const QByteArray before = fileBytes();
  startConnected();
  // The menu is opened before the lock is taken, so that it has read slot 1 and its Clear item is
  // enabled.
  openMenu();
  // A flock() lock belongs to the open file, not to the process, so this separate open() in the
  // test's own process shuts out the menu's saves as another program would.
  const int folder = ::open((presetsPath() + PresetStore::kLockSuffix).c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  struct Case {
    const char* what;
    QAction* item;
    QString start;
  };
  const Case cases[] = {
      {"save", menu().SaveItems[0], "The preset was not saved: "},
      {"clear", menu().ClearItems[0], "The preset was not cleared: "},
  };
  dialogs.nextText = "replaced";
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    ASSERT_TRUE(c.item->isEnabled()) << c.what;
    c.item->trigger();
    ASSERT_FALSE(dialogs.boxes.empty()) << c.what;
    // A save asks for the name first, so the error is the last box and not the sole one.
    const RecordingDialogs::Box& last = dialogs.boxes.back();
    EXPECT_EQ(last.kind, "error") << c.what;
    EXPECT_TRUE(last.text.startsWith(c.start)) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains("another program has been saving presets"))
        << last.text.toStdString();
  }
  ::close(folder);
  // Closing the descriptor released the lock. A save that went through would have left the name
  // "replaced" here, a clear no preset at all.
  EXPECT_EQ(fileBytes(), before);
}

}  // namespace

}  // namespace fgx01
