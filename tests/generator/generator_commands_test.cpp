/*
 * Runs GeneratorCommands against a recording HID bus and compares the bytes that reach it with
 * frames worked out beforehand. A test sets fields of the shared GeneratorState and then calls a
 * command, which reads that state at the call and passes its packet through HidLink to the bus.
 * asetus and Button1Click send the level packet, Button2Click the frequency packet. Nothing
 * reaches the bus until connect has opened the link. A report byte has an index one above its
 * packet byte.
 */
#include "generator/generator_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/expected_frame.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

namespace {

using Bytes = std::vector<std::uint8_t>;

class GeneratorCommandsTest : public ::testing::Test {
 protected:
  // The interface must be on the bus before OpenDeviceW looks for it. A failed ASSERT leaves only
  // this helper, so the calling test would still run on.
  void connect() {
    bus.interfaces.push_back({"/dev/hidraw3", 0xfedc, 0x0e01});
    ASSERT_EQ(link.OpenDeviceW(), 0);
  }

  std::vector<Bytes> written() const {
    std::vector<Bytes> all;
    for (const auto& write : bus.writes) all.push_back(write.bytes);
    return all;
  }

  // The declaration order matters: link is built on bus, and commands on state and link, and
  // destruction runs in reverse.
  RecordingHidBus bus;
  HidLink link{bus};
  GeneratorState state;
  GeneratorCommands commands{state, link};
};

TEST_F(GeneratorCommandsTest, NothingIsSentBeforeTheDeviceIsOpen) {
  state.waveformKind = WaveformKind::Sine;
  commands.Button1Click();
  commands.Button2Click();
  commands.asetus();
  EXPECT_TRUE(bus.writes.empty());
  // The level image is still computed for the next packet.
  EXPECT_EQ(state.levelImage[0], 127);
  EXPECT_EQ(state.levelImage[1], 121);
}

TEST_F(GeneratorCommandsTest, NothingIsSentInDemonstrationMode) {
  connect();
  state.demoMode = true;
  commands.Button1Click();
  commands.Button2Click();
  commands.asetus();
  EXPECT_TRUE(bus.writes.empty());
  EXPECT_FALSE(commands.maySend());
}

TEST_F(GeneratorCommandsTest, NothingFollowsTheCloseCommand) {
  connect();
  state.waveformKind = WaveformKind::Sine;
  state.outputOff = false;
  commands.sendCloseCommand();
  // The close command itself shuts the gate, although the device is open and demonstration mode is
  // off.
  EXPECT_FALSE(commands.maySend());
  commands.Button2Click();
  commands.asetus();
  commands.Button1Click();
  EXPECT_EQ(written(), (std::vector<Bytes>{expectedFrame({20})}));
}

// A square on the generator is switched off before a frequency above 100 kHz reaches it; any
// other waveform, or a frequency the square may have, goes out as it is.
struct SquareGuardCase {
  const char* situation;
  WaveformKind heldKind;
  bool heldOutputOff;
  double newHertz;
  bool switchedOffFirst;
};

class SquareGuard : public GeneratorCommandsTest,
                    public ::testing::WithParamInterface<SquareGuardCase> {};

TEST_P(SquareGuard, SwitchesTheSquareOffOnlyAbove100kHz) {
  const SquareGuardCase& c = GetParam();
  connect();
  state.waveformKind = c.heldKind;
  state.outputOff = c.heldOutputOff;
  commands.asetus();
  const Bytes held = written().back();
  bus.writes.clear();
  // The state no longer says square from here on, so the guard has to go by the last level packet
  // sent.
  state.waveformKind = WaveformKind::Sweep;
  state.sweepStartFrequency = c.newHertz;
  state.sweepStopFrequency = 1000;
  state.sweepTime = 10;
  commands.Button2Click();
  ASSERT_EQ(written().size(), c.switchedOffFirst ? 2u : 1u) << c.situation;
  if (c.switchedOffFirst) {
    // The switch-off frame is the held level packet with one byte changed, not one built from the
    // new state: its waveform byte stays 2 for the square and does not become 6 for the sweep.
    Bytes off = held;
    off[8] = 0;  // report byte 8 is packet byte 7, output enabled
    EXPECT_EQ(written()[0], off);
  }
  EXPECT_EQ(written().back()[2], 2) << "the frequency packet comes last";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SquareGuard,
    ::testing::Values(
        SquareGuardCase{"square on, 740 kHz", WaveformKind::Square, false, 740000, true},
        SquareGuardCase{"square on, 100 kHz", WaveformKind::Square, false, 100000, false},
        SquareGuardCase{"square off, 740 kHz", WaveformKind::Square, true, 740000, false},
        SquareGuardCase{"sine on, 740 kHz", WaveformKind::Sine, false, 740000, false}));

TEST_F(GeneratorCommandsTest, CloseCommandIgnoresTheGate) {
  state.demoMode = true;
  commands.sendCloseCommand();  // no device: the write fails quietly
  EXPECT_TRUE(bus.writes.empty());
  // Demonstration mode is still on here, so only the missing device held the first close command
  // back.
  connect();
  commands.sendCloseCommand();
  EXPECT_EQ(written(), (std::vector<Bytes>{expectedFrame({20})}));
}

TEST_F(GeneratorCommandsTest, SineAtOneKilohertzSendsFrequencyThenLevel) {
  connect();
  state.waveformKind = WaveformKind::Sine;
  state.outputOff = false;
  commands.Button2Click();
  commands.asetus();
  EXPECT_EQ(written(),
            (std::vector<Bytes>{expectedFrame({14,   2,    0,    0, 0, 0, 0,    0,    0, 0, 0,
                                               0x20, 0x76, 0x05, 0, 0, 0, 0xE8, 0x03, 0, 0, 0}),
                                expectedFrame({14, 5, 0, 127, 121, 0, 0, 1, 1})}));
}

TEST_F(GeneratorCommandsTest, LevelPacketFlagsFollowTheStateAtSendingTime) {
  connect();
  state.waveformKind = WaveformKind::Triangle;
  state.outputOff = false;
  state.sweepRunning = true;
  commands.asetus();
  // Released: output off, the waveform code stays the released waveform's.
  state.outputOff = true;
  state.sweepRunning = false;
  commands.Button1Click();
  ASSERT_EQ(bus.writes.size(), 2u);
  EXPECT_EQ(bus.writes[0].bytes[7], 1);  // sweep running
  EXPECT_EQ(bus.writes[0].bytes[8], 1);  // output enabled
  EXPECT_EQ(bus.writes[0].bytes[9], 3);
  EXPECT_EQ(bus.writes[1].bytes[7], 0);
  EXPECT_EQ(bus.writes[1].bytes[8], 0);
  EXPECT_EQ(bus.writes[1].bytes[9], 3);
}

TEST_F(GeneratorCommandsTest, TrimChangeTakesEffectWithTheNextLevelPacket) {
  connect();
  state.waveformKind = WaveformKind::Sine;
  state.amplitudeSetting = 10;
  state.offsetCode = 0;
  commands.asetus();
  // The offset factor falls from 0.95 to 0.9 and the sine's gain factor rises from 0.95 to 1.0:
  // offset code 0 becomes 127 - 127 x 0.9 = 12.7, sent as 13, and the amplitude 10 x 1.0 x 25.5 =
  // 255.
  state.trims = {0, 10, 5};
  commands.asetus();
  ASSERT_EQ(bus.writes.size(), 2u);
  EXPECT_EQ(bus.writes[0].bytes[4], 6);
  EXPECT_EQ(bus.writes[0].bytes[5], 242);
  EXPECT_EQ(bus.writes[1].bytes[4], 13);
  EXPECT_EQ(bus.writes[1].bytes[5], 255);
}

TEST_F(GeneratorCommandsTest, FailedWritesChangeNothing) {
  connect();
  bus.failWrites = true;
  state.waveformKind = WaveformKind::Sine;
  commands.asetus();
  commands.Button2Click();
  // The recording bus lists a write even when it makes it fail, so two entries mean one attempt
  // per command and no retry.
  EXPECT_EQ(bus.writes.size(), 2u);
  EXPECT_EQ(state.levelImage[1], 121);
  EXPECT_EQ(state.waveformKind, WaveformKind::Sine);
}

}  // namespace

}  // namespace fgx01
