/*
 * Tests how another program steers the panel through shared slots: a test writes numbers into the
 * block, runs a poll or lets the real timers do it, and compares the panel's state and the reports
 * on the bus. Slots 1 to 4 carry function, millihertz, millivolts and offset, 10 a control word,
 * 20 and 21 the sweep's end and time, 30 onwards a file name. The poller compares slots 1 to 4
 * with those it last applied, so unchanged values send nothing unless a 223 in slot 10 came
 * between. Tests clear bus.writes before the step they check.
 */
#include <QTimer>
#include <random>

#include "remote_panel_fixture.h"

namespace fgx01 {

namespace {

using RemoteControlTest = RemotePanelTest;

struct FunctionCase {
  const char* situation;
  std::int32_t function;
  std::int32_t millihertz;
  int rangeCode;
  // In the unit of the range: 1000 means 1000 Hz in range 6 but 1 MHz in range 8, and 10 means 10
  // kHz in range 7 but 10 mHz in range 1.
  double frequencySetting;
  Bytes lastFrequencyReport;
  // 5 V gives nearest(0.95 x 5 x 25.5 = 121.125) = 121, so just the row with the boost sets
  // another value.
  std::uint8_t amplitudeByte = 121;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FunctionCase; without it a failing row would be printed as raw bytes.
void PrintTo(const FunctionCase& c, std::ostream* out) {
  *out << c.situation;
}

// The fixture already derives from the GoogleTest class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RemoteFunction : public RemoteControlTest,
                       public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(RemoteFunction, RangeByFiveTimesPowersOfTenThenLimits) {
  const FunctionCase& c = GetParam();
  startRemote();
  command(c.function, c.millihertz, 5000, 0);
  poll();
  EXPECT_EQ(state().rangeCode, c.rangeCode);
  EXPECT_EQ(state().frequencySetting, c.frequencySetting);
  EXPECT_EQ(state().waveformKind, WaveformKind::Sine);
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked());
  const std::vector<Bytes> sent = reports();
  ASSERT_GE(sent.size(), 2u);
  // The frequency goes out before the level. Just the last two reports are compared, because
  // applying a function may send others first.
  EXPECT_EQ(sent[sent.size() - 2], c.lastFrequencyReport);
  EXPECT_EQ(sent.back(), levelReport(127, c.amplitudeByte, 0, 1, 1));
}

// The range is chosen first, then the value is limited to it. 7 kHz lies above 5 kHz, so it goes
// to range 7, whose lowest value is 10 kHz. Report bytes run from the lowest up: nearest(1000 x
// 2^28 / 12e6) = 22370, times 16 is 357920 = 0x057620, sent as 20 76 05.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteFunction,
    ::testing::Values(
        FunctionCase{"1000 Hz in 10k", 1, 1000000, 6, 1000, frequencyReport(0x20, 0x76, 0x05)},
        // The sine's top-of-range boost: 121 x 1.16 = 140.36.
        FunctionCase{"2 GHz limited to 1 MHz", 1, 2000000000, 8, 1000,
                     frequencyReport(0x50, 0x55, 0x55, 0x15), 140},
        FunctionCase{"7 kHz becomes 10 kHz", 1, 7000000, 7, 10, frequencyReport(0x00, 0x9D, 0x36)},
        FunctionCase{"70 kHz becomes 100 kHz", 1, 70000000, 8, 100,
                     frequencyReport(0x20, 0x22, 0x22, 0x02)},
        FunctionCase{"700 Hz becomes 1000 Hz", 1, 700000, 6, 1000,
                     frequencyReport(0x20, 0x76, 0x05)},
        // 0.01 Hz: nearest(0.01 x 2^28 / 12e6) = 0.
        FunctionCase{"10 mHz in 0.05Hz", 1, 10, 1, 10, frequencyReport(0, 0, 0)},
        FunctionCase{"negative function is sine", -3, 1000000, 6, 1000,
                     frequencyReport(0x20, 0x76, 0x05)}));

TEST_F(RemoteControlTest, SquareAboveTheOneMegahertzRangeGoesTo100Kilohertz) {
  startRemote();
  // The same 2 GHz that a sine limits to 1 MHz in range 8 ends for a square one range lower, at
  // that range's top of 100 kHz.
  command(2, 2000000000, 5000, 0);
  poll();
  EXPECT_TRUE(controls.GrSpeedButton12->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton4->isChecked());
  EXPECT_EQ(state().rangeCode, 7);
  EXPECT_EQ(state().frequencySetting, 100);
  const std::vector<Bytes> sent = reports();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], frequencyReport(0x20, 0x22, 0x22, 0x02));
}

TEST_F(RemoteControlTest, DirectModeLimitsAndAppliesOnce) {
  startRemote();
  click(controls.GrSpeedButton11);
  bus.writes.clear();
  // Function 0 keeps the waveform already chosen, here the sine from the click, and applies the
  // other three slots to it. 9000 mV comes out as 8 V.
  command(0, 0, 9000, 4000);
  poll();
  // Frequency 0 becomes 0.005 Hz, which the 1kHz range raises to its minimum.
  EXPECT_EQ(state().frequencySetting, 100);
  EXPECT_EQ(state().amplitudeSetting, 8);
  EXPECT_EQ(state().offsetCode, 254);
  // 8 V: nearest(0.95 x 8 x 25.5) = 194; offset code 254 gives 248. 100 Hz: W = 35792 = 0x8BD0.
  EXPECT_EQ(reports(), (std::vector<Bytes>{frequencyReport(0xD0, 0x8B, 0x00),
                                           levelReport(248, 194, 0, 1, 1)}));
  bus.writes.clear();
  poll();
  poll();
  EXPECT_TRUE(bus.writes.empty()) << "the same values apply once";
  // One changed slot is enough to apply them all again; 100 mV is raised to the lowest amplitude,
  // 0.2 V.
  remoteSlots().set(3, 100);
  poll();
  EXPECT_EQ(state().amplitudeSetting, 0.2);
  EXPECT_FALSE(bus.writes.empty());
}

TEST_F(RemoteControlTest, SweepCommandAndItsUnchangedSlots) {
  startRemote();
  command(4, 1000000, 5000, 0);
  // Slot 2 gives the start, 1000000 mHz = 1000 Hz, slot 20 the end, 10000 Hz, and slot 21 the
  // time, 10000 ms = 10 s.
  remoteSlots().set(20, 10000000);
  remoteSlots().set(21, 10000);
  poll();
  EXPECT_EQ(state().waveformKind, WaveformKind::Sweep);
  // The trailing blanks paint over what a longer text left in the readout.
  EXPECT_EQ(controls.Image5->lastText(), "SWEEP            ");
  EXPECT_EQ(controls.Edit3->text(), "1000");
  EXPECT_EQ(controls.Edit4->text(), "10000");
  EXPECT_EQ(controls.Edit9->text(), "10");
  EXPECT_FALSE(controls.Panel7->isHidden());
  // The sweep's 9000 Hz are 9000 x 2^32 / 12e6 = 3221225.47 in units of the frequency word. Spread
  // over 0x0FA0 = 4000 ticks that is 805.306 each, sent as the fraction 0x4E6E221C followed by the
  // whole part 0x0325 = 805. The start word 20 76 05 is that of 1000 Hz.
  const Bytes linearSweep =
      expectedFrame({14,   2,    0,    0x1C, 0x22, 0x6E, 0x4E, 0x25, 0x03, 0, 0,
                     0x20, 0x76, 0x05, 0,    0,    0,    0xA0, 0x0F, 0,    0, 0});
  const std::vector<Bytes> sent = reports();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], linearSweep);
  EXPECT_EQ(sent.back(), levelReport(127, 121, 1, 1, 6));

  bus.writes.clear();
  remoteSlots().set(20, 20000000);
  remoteSlots().set(21, 5000);
  poll();
  EXPECT_TRUE(bus.writes.empty()) << "only slots 1 to 4 are compared";
}

TEST_F(RemoteControlTest, OutputOffControlWordActsOnceAndHoldsFunctions) {
  startRemote();
  command(1, 1000000, 5000, 0);
  poll();
  bus.writes.clear();
  remoteSlots().set(10, 223);
  poll();
  EXPECT_EQ(reports(), (std::vector<Bytes>{levelReport(127, 121, 0, 0, 1)}));
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  bus.writes.clear();
  poll();
  // This triangle is written while slot 10 still holds 223 and is replaced before the release, so
  // it must leave no trace on the bus.
  command(3, 2000000, 5000, 0);
  poll();
  EXPECT_TRUE(bus.writes.empty()) << "223 holds every function command";
  remoteSlots().set(10, 0);
  command(1, 1000000, 5000, 0);
  poll();
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked()) << "re-applied although slots 1..4 match";
  EXPECT_EQ(reports().back(), levelReport(127, 121, 0, 1, 1));
}

TEST_F(RemoteControlTest, HoldControlWordDelaysOnePoll) {
  startRemote();
  // The test does not reset slot 10 between the two polls, so the poller itself has to get past
  // 221 and apply the command on the second.
  remoteSlots().set(10, 221);
  command(1, 1000000, 5000, 0);
  poll();
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  poll();
  EXPECT_TRUE(controls.GrSpeedButton11->isChecked());
  EXPECT_FALSE(bus.writes.empty());
}

TEST_F(RemoteControlTest, ChangingFunctionReleasesThePreviousOne) {
  startRemote();
  command(1, 1000000, 5000, 0);
  poll();
  bus.writes.clear();
  command(3, 1000000, 5000, 0);
  poll();
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  EXPECT_TRUE(controls.GrSpeedButton13->isChecked());
  const std::vector<Bytes> sent = reports();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), levelReport(127, 121, 0, 0, 1)) << "sine released first";
  EXPECT_EQ(sent.back(), levelReport(127, 121, 0, 1, 3));
}

TEST_F(RemoteControlTest, PollMarkAndRealTimers) {
  startRemote();
  // Clearing the mark first makes sure that the 56 awaited below was written by a poll of the
  // running timer.
  remoteSlots().set(5, 0);
  window->Remote->Timer5.start();
  ASSERT_TRUE(QTest::qWaitFor([this] { return remoteSlots().get(5) == 56; }, 1000));
  command(1, 1000000, 5000, 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return controls.GrSpeedButton11->isChecked(); }, 1000));
  EXPECT_TRUE(window->Remote->Timer5.isActive());
}

TEST_F(RemoteControlTest, MailboxShowsAndHidesTheMainWindowAndConsumesEveryCommand) {
  startRemote();
  SharedBlock& mailbox = blocks->MXS200Data();
  window->showMinimized();
  // Slot 1 is the argument of command 14, 1 to show and 0 to hide, and is in place before the
  // command in slot 0.
  mailbox.set(1, 1);
  mailbox.set(0, 14);
  window->Formx1->FastTimer1Timer();
  EXPECT_EQ(mailbox.get(0), 0);
  EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(window->isVisible());

  mailbox.set(1, 0);
  mailbox.set(0, 14);
  window->Formx1->FastTimer1Timer();
  EXPECT_FALSE(window->isVisible());

  // Codes that do nothing here must still be taken, that is, slot 0 set back to 0, with the window
  // left hidden and nothing sent.
  for (std::int32_t code : {3, 13, 99, -1}) {
    mailbox.set(0, code);
    window->Formx1->FastTimer1Timer();
    EXPECT_EQ(mailbox.get(0), 0) << code;
  }
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(bus.writes.empty());
}

// The length goes to slot 30 and one character to each slot from 31: "triangle.lib" puts 12 in
// slot 30 and 't' = 116 in slot 31.
void writeName(SharedBlock& block, const std::string& name) {
  block.set(30, static_cast<std::int32_t>(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Through unsigned char a byte above 127 stays positive; where char is signed it would
    // otherwise reach the slot as a negative number.
    block.set(31 + i, static_cast<unsigned char>(name[i]));
  }
}

TEST_F(RemoteControlTest, LibraryWaveformFromTheLibFolder) {
  QDir(folder.path()).mkpath("lib");
  QFile triangle(folder.path() + "/lib/triangle.lib");
  ASSERT_TRUE(triangle.open(QIODevice::WriteOnly));
  triangle.write("0\r\n255\r\n0\r\n");
  triangle.close();
  startRemote();
  // A sine comes first, so that the checks below can see its button released and its table marked
  // as no longer valid.
  command(1, 1000000, 5000, 0);
  poll();
  bus.writes.clear();

  writeName(remoteSlots(), "triangle.lib");
  command(5, 1000000, 5000, 0);
  poll();
  EXPECT_EQ(state().waveformKind, WaveformKind::Library);
  EXPECT_FALSE(controls.GrSpeedButton11->isChecked());
  EXPECT_FALSE(window->engine().tables().SineTableValid);
  // Entry 16000 of the triangle is its top, 32766.
  EXPECT_EQ(window->engine().tables().SourceTable()[16000], 32766);
  // A library waveform has no gain trim: 5 V x 25.5 = 127.5, to the even 128.
  const std::vector<Bytes> sent = reports();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], frequencyReport(0x20, 0x76, 0x05));
  EXPECT_EQ(sent.back(), levelReport(127, 128, 0, 1, 7));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RemoteControlTest, MissingLibraryFileReappliesTheCurrentWaveform) {
  // The folder exists and the file does not, so the file alone is what fails. No waveform was
  // chosen before, hence None stays.
  QDir(folder.path()).mkpath("lib");
  startRemote();
  writeName(remoteSlots(), "absent.lib");
  command(5, 1000000, 5000, 0);
  poll();
  EXPECT_EQ(state().waveformKind, WaveformKind::None);
  EXPECT_TRUE(dialogs.boxes.empty()) << "nothing is reported to the client";
}

// Whatever a packet carries must stay inside the fields' limits.
void expectWithinLimits(const Bytes& report) {
  // The size is checked before any byte is read. A failing ASSERT ends the check of this report,
  // and the caller goes on with the next.
  ASSERT_EQ(report.size(), 65u);
  ASSERT_EQ(report[0], 0);
  ASSERT_EQ(report[1], 14) << "only engine packets";
  if (report[2] == 5) {
    EXPECT_EQ(report[3], 0);
    EXPECT_EQ(report[6], 0);
    EXPECT_LE(report[7], 1);
    EXPECT_LE(report[8], 1);
    // Kinds 4 and 5 do not occur: the commands 4 and 5, sweep and library waveform, go out as
    // kinds 6 and 7.
    const int kind = report[9];
    EXPECT_TRUE(kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 7) << kind;
    for (std::size_t i = 10; i < 65; ++i) ASSERT_EQ(report[i], 0);
    return;
  }
  ASSERT_EQ(report[2], 2) << "a level or a frequency packet";
  // The word is six bytes, lowest first, at 12 to 17, so the loop starts from the highest: 20 76
  // 05 0 0 0 gives 357920.
  std::uint64_t word = 0;
  for (int i = 5; i >= 0; --i) word = word << 8 | report[12 + static_cast<std::size_t>(i)];
  // The frequency is rounded before the multiplication by 16, so the low four bits stay 0. The
  // limit below is 1 MHz: 22369621 x 16 = 357913936.
  EXPECT_EQ(word % 16, 0u);
  EXPECT_LE(word, 357913936u) << "never above 1 MHz";
  std::uint32_t ticks = 0;
  // Four bytes, lowest first, at 18 to 21: A0 0F 0 0 gives the 4000 ticks of a 10 s sweep.
  for (int i = 3; i >= 0; --i) ticks = ticks << 8 | report[18 + static_cast<std::size_t>(i)];
  EXPECT_LE(ticks, 40000000u);
  EXPECT_EQ(report[22] & ~6, 0) << "only the log and downward bits";
  for (std::size_t i = 23; i < 65; ++i) ASSERT_EQ(report[i], 0);
}

TEST_F(RemoteControlTest, RandomSlotsAtAHighRateNeitherStopNorBreakThePoller) {
  startRemote();
  // A fixed seed repeats the same sequence of numbers, though the moments at which polls fall
  // between the writes still vary from run to run.
  std::mt19937 random(20261215);
  const std::int32_t interesting[] = {
      0,  1,    2,       3,       4,          5,         6,         -1,    221,  223,
      10, 1000, 1000000, 7000000, 2000000000, INT32_MIN, INT32_MAX, -2500, 2500, 100000};
  const auto pick = [&]() -> std::int32_t {
    // Half the picks come from the table, since evenly spread 32-bit numbers would hardly ever hit
    // a function code or a control word.
    if (random() % 2 == 0) return interesting[random() % std::size(interesting)];
    return static_cast<std::int32_t>(random());
  };
  QTimer writer;
  writer.setInterval(1);
  // The lambda holds references to locals. writer is declared after random, interesting and pick,
  // so it is destroyed before them and cannot call into dead ones.
  QObject::connect(&writer, &QTimer::timeout, [&] {
    // Slot 5 is left out, so that a 56 there comes from the poller. Slots 30 to 32 make the name's
    // length and first characters random as well.
    for (std::size_t slot : {1, 2, 3, 4, 10, 20, 21, 30, 31, 32}) remoteSlots().set(slot, pick());
  });
  writer.start();
  window->Remote->Timer5.start();
  QTest::qWait(3000);
  writer.stop();
  EXPECT_TRUE(window->Remote->Timer5.isActive()) << "still polling";
  // An active timer alone does not show that a poll still gets through; a fresh mark does.
  remoteSlots().set(5, 0);
  EXPECT_TRUE(QTest::qWaitFor([this] { return remoteSlots().get(5) == 56; }, 2000));
  ASSERT_FALSE(bus.writes.empty());
  // Whatever the slots held, each report sent has to be well formed. The check above keeps this
  // loop from passing on an empty list.
  for (const Bytes& sent : reports()) expectWithinLimits(sent);
}

}  // namespace

}  // namespace fgx01
