#include <gmock/gmock.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

#include "remote/remote_slots.h"
#include "scpi_panel_fixture.h"
#include "settings/preset_store.h"
#include "shell/preset_menu.h"
#include "widgets/user_dialogs.h"
#include "windows/tform900.h"

namespace fgx01 {

// The Wave Sequence run over SCPI on a real main window: its state as the queries tell it, and
// where the boxes go while it runs, those of the sequence and those of the user.
namespace {

using ::testing::ElementsAre;

// The first step holds until NEXT; the second has a function that is no number.
constexpr const char* kHoldThenBadLine = "1\t1000\t0\t5\t0\nx\t1000\t0\t5\t1\n";

class ScpiSequenceTest : public ScpiPanelTest {
 protected:
  TForm900& sequence() { return window->waveSequence(); }

  PresetMenu& presetMenu() {
    auto* menu = window->findChild<PresetMenu*>();
    EXPECT_NE(menu, nullptr);
    return *menu;
  }

  std::optional<PanelPreset> storedPreset(int slot) const {
    return PresetStore(QFile::encodeName(folders.settings + "/FGX01-presets.ini").toStdString())
        .slot(slot);
  }

  void waitForState(const std::string& expected) {
    std::string now;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (now = ask("SEQ:STAT?")) == expected; }, 5000))
        << "still " << now;
  }
};

TEST_F(ScpiSequenceTest, TheQueriesFollowTheWindow) {
  startWithServer();
  sequence().Memo1->setPlainText(kHoldThenBadLine);
  EXPECT_EQ(ask("SEQ:STAT?;LINE?;REP?"), "IDLE;0;0");
  send("SEQ:REP ON");
  EXPECT_TRUE(sequence().CheckBox1->isChecked());
  sequence().CheckBox1->setChecked(false);
  EXPECT_EQ(ask("SEQ:REP?"), "0");

  send("SEQ:RUN");
  EXPECT_FALSE(sequence().Button1->isEnabled());
  waitForState("WAIT");
  EXPECT_EQ(ask("SEQ:LINE?"), "1");
  send("SEQ:RUN");
  EXPECT_THAT(errors(), ElementsAre("-221,\"Settings conflict - a sequence runs\""));
  sequence().Button3Click();
  waitForState("IDLE");
  EXPECT_TRUE(sequence().Button1->isEnabled());
  send("SEQ:NEXT");
  EXPECT_THAT(errors(), ElementsAre("-221,\"Settings conflict - no step waits for NEXT\""));
}

TEST_F(ScpiSequenceTest, WhileItRunsTheUsersBoxesReachTheUserAndItsOwnTheQueue) {
  startWithServer();
  sequence().Memo1->setPlainText(kHoldThenBadLine);
  send("SEQ:RUN");
  waitForState("WAIT");

  dialogs.nextText = "Bench sine";
  presetMenu().SaveItems[1]->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u) << "the name prompt was not the user's";
  EXPECT_EQ(dialogs.boxes[0].kind, "askText");
  const std::optional<PanelPreset> saved = storedPreset(2);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Bench sine");

  send("SEQ:NEXT");
  waitForState("IDLE");
  EXPECT_THAT(errors(),
              ElementsAre("-200,\"Execution error - Error on line 2 of the input data.\""));
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "the sequence's box went to the user";

  // Run by the user, the same sequence tells the user.
  sequence().Button1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sequence().Button4->isHidden(); }, 5000));
  sequence().Button4Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sequence().Button1->isEnabled(); }, 5000));
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, "Error on line 2 of the input data.");
  EXPECT_TRUE(errors().empty());
}

TEST_F(ScpiSequenceTest, AMailboxRecallInWhichTheSequenceEndsLeavesTheUsersBoxesWithTheUser) {
  startRemote();
  listen();
  send("*SAV 1");
  sequence().Memo1->setPlainText(kHoldThenBadLine);
  send("SEQ:RUN");
  waitForState("WAIT");
  // "Exit" and the tick it asks for, outside the event loop: the sequence is over and nothing
  // that waits for its end has run yet. Whatever timer is due runs inside the recall, whose apply
  // passes through the event loop.
  sequence().Button3Click();
  sequence().Timer1Timer();
  ASSERT_TRUE(sequence().Button1->isEnabled());
  QTest::qSleep(300);

  SharedBlock& mailbox = blocks->MXS200Data();
  mailbox.set(remote_slots::kPresetResult, 0);
  mailbox.set(remote_slots::kArgument, 1);
  mailbox.set(remote_slots::kCommand, remote_slots::kPresetRecallCommand);
  window->Formx1->FastTimer1Timer();
  EXPECT_EQ(mailbox.get(remote_slots::kPresetResult), remote_slots::kPresetDone);

  ASSERT_EQ(&userDialogs(), &dialogs) << "the user's boxes were left to another";
  dialogs.nextText = "After the recall";
  presetMenu().SaveItems[2]->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "askText");
  EXPECT_EQ(ask("SEQ:STAT?"), "IDLE");
  EXPECT_TRUE(errors().empty());
}

}  // namespace

}  // namespace fgx01
