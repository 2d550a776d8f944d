/*
 * Drives the pollers of the generator block and the mailbox, whose threads sleep on a fake clock,
 * to check which work stays on the polling thread and which goes to the GUI thread. Advancing the
 * clock wakes the thread for one poll and returns its next deadline. A poll without news finishes
 * on the thread; one with news posts it and waits without a deadline until the GUI thread has
 * acted. The test body is itself the GUI thread, so posted work stays pending until the test lets
 * events run. The race test uses a real thread that polls without pause instead.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "fake_poll_clock.h"
#include "generator/generator_commands.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "support/fake_front_panel_actions.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"
#include "windows/fgx200_poller.h"
#include "windows/tformx1.h"

namespace fgx01 {

namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using TimePoint = PollClock::TimePoint;

constexpr TimePoint kStart = FakePollClock::kStart;
// What the clock returns while the thread waits without a time limit, which the tests take as the
// sign of a hand-over to the GUI thread.
constexpr TimePoint kNoDeadline = TimePoint::max();

bool onGuiThread() {
  return QThread::currentThread() == qApp->thread();
}

// Records the panel's actions and counts those that came on another thread than the GUI's.
class GuiThreadPanel : public FakeFrontPanelActions {
 public:
  // Atomic because a wrong call would come from the polling thread while the test reads the count.
  std::atomic<int> offGuiThread = 0;

  // This and the other overrides check the thread first and then let the base class record the
  // call, so order and thread are tested together.
  void pressRange(int rangeCode, std::optional<double> carried) override {
    check();
    FakeFrontPanelActions::pressRange(rangeCode, carried);
  }
  void setWaveformButton(WaveformKind waveform, bool down) override {
    check();
    FakeFrontPanelActions::setWaveformButton(waveform, down);
  }
  void switchOutputOff() override {
    check();
    FakeFrontPanelActions::switchOutputOff();
  }
  void setValues(double frequency, double offset, double amplitude) override {
    check();
    FakeFrontPanelActions::setValues(frequency, offset, amplitude);
  }
  void applyNow() override {
    check();
    FakeFrontPanelActions::applyNow();
  }

 private:
  void check() {
    if (!onGuiThread()) ++offGuiThread;
  }
};

// Returns nullptr after a recorded failure, because ASSERT cannot be used in a function that
// returns a value; the callers assert on the result.
std::unique_ptr<SharedBlock> openBlock(const ScratchFolder& folder, const char* name,
                                       std::size_t size) {
  auto opened = SharedBlock::open(folder.file(name), size, SharedBlock::Mode::OpenOrCreate);
  EXPECT_TRUE(opened) << opened.reason();
  return opened ? std::move(*opened) : nullptr;
}

// Lets the GUI thread run what was posted to it.
void runPostedEvents() {
  // Also serves to show that nothing happens: 20 ms give a wrongly posted call the chance to
  // arrive before the test looks.
  QTest::qWait(20);
}

class Fgx200PollThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block = openBlock(folder, "FGX200Data", 1000);
    ASSERT_NE(block, nullptr);
    auto fake = std::make_unique<FakePollClock>();
    // The poller takes ownership of the clock, so this pointer is valid only as long as the poller
    // exists.
    clock = fake.get();
    poller = std::make_unique<Fgx200Poller>(
        *block, panel, commands, [](const QString&) { return true; }, nullptr, std::move(fake));
    // Cleared before the thread starts, so that a mark found later must come from a poll.
    block->set(remote_slots::kPollMark, 0);
    poller->Timer5.start();
    // Waits for the thread's first sleep. Each test so begins with the thread at rest and its
    // first poll due at 50 ms.
    ASSERT_EQ(clock->sleepAfter(0), kStart + 50ms);
  }

  // The slots hold thousandths of what the panel gets: 1000000, 4000 and 500 arrive as frequency
  // 1000, amplitude 4 and offset 0.5.
  void writeSine(std::int32_t function) {
    block->set(remote_slots::kFunction, function);
    block->set(remote_slots::kFrequency, 1000000);
    block->set(remote_slots::kAmplitude, 4000);
    block->set(remote_slots::kOffset, 500);
  }

  std::int32_t mark() { return block->get(remote_slots::kPollMark); }

  ScratchFolder folder{"fgx01-remote-test"};
  std::unique_ptr<SharedBlock> block;
  GuiThreadPanel panel;
  RecordingHidBus bus;
  HidLink link{bus};
  GeneratorState state;
  GeneratorCommands commands{state, link};
  FakePollClock* clock = nullptr;
  // Declared last and so destroyed first: its thread must end before the block, the panel and the
  // commands it uses.
  std::unique_ptr<Fgx200Poller> poller;
};

TEST_F(Fgx200PollThreadTest, AnIdlePollWritesItsMarkWithoutTheGuiThread) {
  EXPECT_EQ(clock->advance(50ms), kStart + 100ms);
  EXPECT_EQ(mark(), remote_slots::kPollMarkValue) << "before any event ran";
  // Cleared again, so the second check proves a new write and not the mark of the first poll.
  block->set(remote_slots::kPollMark, 0);
  EXPECT_EQ(clock->advance(50ms), kStart + 150ms);
  EXPECT_EQ(mark(), remote_slots::kPollMarkValue);
  runPostedEvents();
  EXPECT_EQ(panel.take(), Calls{});
}

TEST_F(Fgx200PollThreadTest, AChangeReachesThePanelOnceInOrderOnTheGuiThread) {
  writeSine(1);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline) << "waits for the GUI thread";
  EXPECT_EQ(mark(), 0) << "the mark comes after the actions";
  // The clock moves on by 200 ms without a poll, so a slow GUI thread does not pile up hand-overs.
  EXPECT_EQ(clock->advance(200ms), kNoDeadline) << "no poll while the GUI thread has the change";

  // Counted before events run, so that sleepAfter waits for a new sleep and does not return an
  // earlier one.
  const int waits = clock->waits();
  ASSERT_TRUE(QTest::qWaitFor([&] { return mark() == remote_slots::kPollMarkValue; }, 2000));
  EXPECT_EQ(panel.take(),
            (Calls{"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 1 down"}));
  EXPECT_EQ(panel.offGuiThread, 0);
  // The clock stands at 50 + 200 = 250 ms when the thread resumes, and one period of 50 ms makes
  // 300.
  EXPECT_EQ(clock->sleepAfter(waits), kStart + 300ms) << "a period after the GUI thread's turn";

  EXPECT_EQ(clock->advance(50ms), kStart + 350ms) << "the same slots again: nothing to hand over";
  writeSine(2);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.calls.empty(); }, 2000));
  runPostedEvents();
  // The old waveform's button goes up before the new values are set, so two waveforms are never
  // down at once.
  EXPECT_EQ(panel.take(), (Calls{"setWaveformButton 1 up", "pressRange 6", "setValues 1000 0.5 4",
                                 "setWaveformButton 2 down"}));
  EXPECT_EQ(panel.offGuiThread, 0);
}

TEST_F(Fgx200PollThreadTest, TheHoldRunsOnTheThreadPollByPoll) {
  // Set before the command, so the poll that first sees the command also sees the hold.
  block->set(remote_slots::kControl, remote_slots::kHoldControlWord);
  writeSine(1);
  EXPECT_EQ(clock->advance(50ms), kStart + 100ms) << "the first poll that sees the hold skips";
  EXPECT_EQ(clock->advance(50ms), kNoDeadline) << "the next one applies";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.calls.empty(); }, 2000));
  EXPECT_EQ(panel.take(),
            (Calls{"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 1 down"}));
}

TEST_F(Fgx200PollThreadTest, StopWhileAHandOverIsPendingDropsIt) {
  writeSine(1);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline);
  // The call is already posted at this point but has not run; stopping must take it back. The mark
  // stays 0, since it is written after the actions.
  poller->Timer5.stop();
  EXPECT_FALSE(poller->Timer5.isActive());
  runPostedEvents();
  EXPECT_EQ(panel.take(), Calls{}) << "nothing acts after the stop";
  EXPECT_EQ(mark(), 0);

  // Gone with a hand-over pending: the posted work goes with it.
  const int waits = clock->waits();
  poller->Timer5.start();
  // Waits until the restarted thread sleeps, so that the next command is seen by the poll the
  // clock releases and not by a first one already under way.
  clock->sleepAfter(waits);
  writeSine(2);
  EXPECT_EQ(clock->advance(50ms), kNoDeadline);
  // The clock goes with the poller, so it must not be used from here on.
  poller.reset();
  runPostedEvents();
  EXPECT_EQ(panel.take(), Calls{});
}

TEST_F(Fgx200PollThreadTest, APollNowRunsOnTheCallingThread) {
  writeSine(3);
  // Called on the GUI thread, the poll acts before it returns: the panel has its calls and the
  // mark is set without an event having run.
  poller->Timer5Timer();
  EXPECT_EQ(panel.take(),
            (Calls{"pressRange 6", "setValues 1000 0.5 4", "setWaveformButton 3 down"}));
  EXPECT_EQ(mark(), remote_slots::kPollMarkValue);
  // The direct poll has remembered these slots, so the thread finds no change and goes back to
  // sleep without a hand-over.
  EXPECT_EQ(clock->advance(50ms), kStart + 100ms) << "the thread shares the memories";
  runPostedEvents();
  EXPECT_EQ(panel.take(), Calls{});
}

class MailboxPollThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mailbox = openBlock(folder, "MXS200Data", 400);
    ASSERT_NE(mailbox, nullptr);
    // Fills the status slots with something other than 0 so that clearing them can be seen. This
    // has to come before the form exists, because its polling starts in the constructor.
    for (std::size_t slot = remote_slots::kFirstStatus; slot <= remote_slots::kLastStatus; ++slot)
      mailbox->set(slot, 7);
    auto fake = std::make_unique<FakePollClock>();
    clock = fake.get();
    form = std::make_unique<TFormx1>(*mailbox, &mainWindow, nullptr, std::move(fake));
    form->otherCommand = [this](int command, int argument) {
      if (!onGuiThread()) ++offGuiThread;
      others.emplace_back(command, argument);
    };
    ASSERT_TRUE(form->FastTimer1.isActive()) << "polls from its creation";
    ASSERT_EQ(clock->sleepAfter(0), kStart + 10ms);
  }

  // Writes a command and lets one poll take it; true when the thread handed it over.
  bool send(std::int32_t command, std::int32_t argument) {
    // The argument goes first: a poll acts once the command slot is not 0 and must then find the
    // right argument.
    mailbox->set(remote_slots::kArgument, argument);
    mailbox->set(remote_slots::kCommand, command);
    // One period of 10 ms releases a single poll, and a missing deadline afterwards means that it
    // posted the command.
    return clock->advance(10ms) == kNoDeadline;
  }

  bool statusCleared() {
    for (std::size_t slot = remote_slots::kFirstStatus; slot <= remote_slots::kLastStatus; ++slot)
      if (mailbox->get(slot) != 0) return false;
    return true;
  }

  ScratchFolder folder{"fgx01-remote-test"};
  std::unique_ptr<SharedBlock> mailbox;
  QWidget mainWindow;
  FakePollClock* clock = nullptr;
  std::unique_ptr<TFormx1> form;
  std::vector<std::pair<int, int>> others;
  int offGuiThread = 0;
};

TEST_F(MailboxPollThreadTest, AnEmptyMailboxIsServedOnTheThread) {
  EXPECT_EQ(clock->advance(10ms), kStart + 20ms);
  EXPECT_TRUE(statusCleared()) << "before any event ran";
  EXPECT_EQ(mailbox->get(remote_slots::kCommand), 0);
}

TEST_F(MailboxPollThreadTest, ACommandIsConsumedBeforeTheGuiThreadActsOnIt) {
  ASSERT_TRUE(send(remote_slots::kShowHideCommand, 1));
  // The slot is free again before the window changes, so a client may not take the 0 as proof that
  // the command has been carried out.
  EXPECT_EQ(mailbox->get(remote_slots::kCommand), 0);
  EXPECT_TRUE(statusCleared());
  EXPECT_FALSE(mainWindow.isVisible()) << "not yet: the GUI thread acts";
  const int waits = clock->waits();
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindow.isVisible(); }, 2000));
  // The clock still stands at 10 ms, as running events does not move it, so the next poll is due
  // at 20.
  EXPECT_EQ(clock->sleepAfter(waits), kStart + 20ms) << "a period after the GUI thread's turn";

  ASSERT_TRUE(send(remote_slots::kShowHideCommand, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !mainWindow.isVisible(); }, 2000));
  EXPECT_TRUE(others.empty());
}

TEST_F(MailboxPollThreadTest, OtherCommandsReachTheHookOnceWithTheirArgument) {
  // A negative number is among them: the hook gets it like the others, and only 0 stands for an
  // empty mailbox.
  const std::pair<int, int> commands[] = {{15, 3}, {3, 0}, {-1, 9}};
  std::size_t handed = 0;
  for (const auto& [command, argument] : commands) {
    ASSERT_TRUE(send(command, argument)) << command;
    const int waits = clock->waits();
    ++handed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return others.size() == handed; }, 2000)) << command;
    // The thread must be asleep again before the next command is sent, or advancing the clock
    // would not find it waiting for its period.
    ASSERT_TRUE(clock->sleepAfter(waits).has_value()) << command;
  }
  runPostedEvents();
  EXPECT_EQ(others, (std::vector<std::pair<int, int>>{{15, 3}, {3, 0}, {-1, 9}}));
  EXPECT_EQ(offGuiThread, 0);
  EXPECT_FALSE(mainWindow.isVisible());

  // Without a hook the command is consumed and does nothing.
  form->otherCommand = nullptr;
  // A poll still hands the command over without a hook, so send reports true; the missing hook
  // matters only on the GUI thread.
  ASSERT_TRUE(send(16, 1));
  runPostedEvents();
  EXPECT_EQ(mailbox->get(remote_slots::kCommand), 0);
  EXPECT_EQ(others.size(), 3u);
}

TEST_F(MailboxPollThreadTest, APollNowConsumesAndActsOnTheCallingThread) {
  // With the thread stopped, the direct call below is the only one that can take the command.
  form->FastTimer1.stop();
  mailbox->set(remote_slots::kArgument, 4);
  mailbox->set(remote_slots::kCommand, 15);
  form->FastTimer1Timer();
  EXPECT_EQ(mailbox->get(remote_slots::kCommand), 0);
  EXPECT_TRUE(statusCleared());
  EXPECT_EQ(others, (std::vector<std::pair<int, int>>{{15, 4}}));
}

TEST_F(MailboxPollThreadTest, StopWhileACommandIsPendingLeavesTheWindowAlone) {
  ASSERT_TRUE(send(remote_slots::kShowHideCommand, 1));
  form->FastTimer1.stop();
  runPostedEvents();
  EXPECT_FALSE(mainWindow.isVisible());
  EXPECT_EQ(mailbox->get(remote_slots::kCommand), 0) << "consumed all the same";
}

// A client that gives up waiting takes its command back (SharedBlock::takeIf) while the program
// may be taking it: every command must then be carried out or withdrawn, never both, never
// neither, and with its own argument, though the client writes the next one as soon as slot 0
// is back to 0. Polls run back to back on a thread of the test; the client withdraws at once.
TEST_F(MailboxPollThreadTest, ACommandIsCarriedOutOrWithdrawnNeverBoth) {
  // Leaves the test's own thread as the only poller, free of the fake clock's pace.
  form->FastTimer1.stop();
  std::mutex carriedMutex;
  std::map<int, int> carried;
  int otherArgument = 0;
  // FastTimer1Timer acts on the thread that calls it, so this hook runs on the poller thread. Each
  // command is sent with its own number as argument: 1005 arriving with 1006 would raise
  // otherArgument by one.
  form->otherCommand = [&](int command, int argument) {
    const std::lock_guard lock(carriedMutex);
    ++carried[command];
    otherArgument += argument != command;
  };
  // A second mapping of the same file, as another process would have it; the two sides share
  // nothing but the slots.
  auto opened = SharedBlock::open(folder.file("MXS200Data"), 400, SharedBlock::Mode::OpenExisting);
  ASSERT_TRUE(opened) << opened.reason();
  const auto client = std::move(*opened);
  std::atomic<bool> polling = true;
  std::thread poller([&] {
    while (polling) form->FastTimer1Timer();
  });
  constexpr int kCommands = 20000;
  std::map<int, int> withdrawn;
  // Each number is used once and is never 0, so the maps can count for each command how often it
  // was taken.
  for (int command = 1000; command < 1000 + kCommands; ++command) {
    client->set(remote_slots::kArgument, command);
    client->set(remote_slots::kCommand, command);
    // Succeeds only while the slot still holds this command. If it fails, the poll has taken the
    // command and must carry it out.
    if (client->takeIf(remote_slots::kCommand, command)) ++withdrawn[command];
    while (client->get(remote_slots::kCommand) != 0) std::this_thread::yield();
  }
  // The last command has left its slot by now. Joining the thread lets a hook call still under way
  // finish before carried is read.
  polling = false;
  poller.join();
  int both = 0;
  int neither = 0;
  for (int command = 1000; command < 1000 + kCommands; ++command) {
    // Exactly one is right: a command carried out and also withdrawn gives 2 and counts as both,
    // one that was lost gives 0 and counts as neither.
    const int times = (carried.contains(command) ? carried.at(command) : 0) +
                      (withdrawn.contains(command) ? withdrawn.at(command) : 0);
    both += times > 1;
    neither += times == 0;
  }
  EXPECT_EQ(both, 0) << "carried out after they were withdrawn";
  EXPECT_EQ(neither, 0);
  EXPECT_EQ(otherArgument, 0) << "carried out with the argument of the command after them";
  // Both sides must have won at least once, or the two checks above would pass without a race
  // having taken place.
  EXPECT_GT(carried.size(), 0u) << "the program took some";
  EXPECT_GT(withdrawn.size(), 0u) << "the client took some back";
}

TEST(MailboxInMemory, TheWindowSaysThatRemoteControlIsOffAndWhy) {
  // In place before the form is made, so that the warning is recorded instead of shown.
  RecordingDialogs dialogs;
  auto made = SharedBlock::inMemory("MXS200Data", 400,
                                    "/tmp/fgx01-1000: belongs to another user (uid 1001)");
  ASSERT_TRUE(made) << made.reason();
  const auto mailbox = std::move(*made);
  QWidget mainWindow;
  TFormx1 form(*mailbox, &mainWindow, nullptr, std::make_unique<FakePollClock>());
  // The box comes through the event loop after the constructor has returned. The extra events
  // after this wait would reveal a second box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 2000));
  runPostedEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].kind, "warning");
  // The reason given to inMemory appears unchanged on a line of its own after the fixed sentence.
  EXPECT_EQ(dialogs.boxes[0].text.toStdString(),
            "Remote control is off for this run: fgx01ctl and other programs cannot reach the "
            "front panel.\n/tmp/fgx01-1000: belongs to another user (uid 1001)");
}

// The counterpart to the in-memory mailbox: a block backed by a file has no reason to report, so
// no box appears even after events have run.
TEST(MailboxInAFolder, SaysNothingAtTheStart) {
  RecordingDialogs dialogs;
  ScratchFolder folder{"fgx01-remote-test"};
  auto mailbox = openBlock(folder, "MXS200Data", 400);
  ASSERT_NE(mailbox, nullptr);
  QWidget mainWindow;
  TFormx1 form(*mailbox, &mainWindow, nullptr, std::make_unique<FakePollClock>());
  runPostedEvents();
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace

}  // namespace fgx01
