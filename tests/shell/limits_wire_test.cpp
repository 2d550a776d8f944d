#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "generator/readout_texts.h"
#include "level_decoding.h"
#include "limits_wire_actions.h"
#include "support/panel_controls.h"
#include "support/property_seeds.h"
#include "widgets/image_widget.h"

namespace fgx01 {

// Random sequences of actions over every way a level setting comes in, with the output limits
// switched on, changed and off between them: no level packet leaves the program with a peak
// beyond the limits in force, and the panel shows what the generator holds. A failure names the
// seed that replays it alone.

namespace {

constexpr std::uint64_t kFirstSeed = 29031;
constexpr std::uint64_t kSequencesInCi = 12;
constexpr std::uint32_t kFewestActions = 12;
constexpr std::uint32_t kMostActions = 30;

struct LimitsRun {
  std::uint64_t seed = 0;
  std::vector<std::string> actions;
  std::vector<std::string> problems;
  std::size_t levelPackets = 0;
  std::size_t packetsUnderLimits = 0;
};

// (a): every level packet against the limits in force when it went out.
void checkPackets(const LimitsBench& bench, LimitsRun& run) {
  for (std::size_t i = 0; i < bench.sent().size(); ++i) {
    const SentLevel& sent = bench.sent()[i];
    if (sent.limits.enabled) {
      ++run.packetsUnderLimits;
      if (const Result<void> valid = checkLimits(sent.limits.low, sent.limits.high); !valid) {
        run.problems.push_back("the test drew limits that checkLimits refuses: " + valid.reason());
      }
    }
    // The trims are the test's own; the range, frequency and sweep shape come from the engine.
    GeneratorState context = sent.held;
    context.trims = sent.trims;
    const std::string breach = limitBreach(decodeLevel(sent.bytes, context), sent.limits);
    if (!breach.empty()) {
      char sentText[160];
      std::snprintf(sentText, sizeof sentText,
                    " [offset byte %d, amplitude byte %d, waveform %d; the engine held %.4f Vpp "
                    "at offset code %d; gains %d and %d; range %d, %g, waveform %d]",
                    sent.bytes[4], sent.bytes[5], sent.bytes[9], sent.held.amplitudeSetting,
                    sent.held.offsetCode, sent.trims.Gain_1, sent.trims.Gain_2, sent.held.rangeCode,
                    sent.held.frequencySetting, int(sent.held.waveformKind));
      run.problems.push_back("level packet " + std::to_string(i + 1) + " (action " +
                             std::to_string(sent.action) + ") beyond the limits: " + breach +
                             sentText);
    }
  }
  run.levelPackets = bench.sent().size();
}

// (b): the amplitude and offset readouts against the settings that made the last level packet.
void checkReadouts(LimitsBench& bench, std::size_t action, LimitsRun& run) {
  if (bench.sent().empty()) return;
  const SentLevel& last = bench.sent().back();
  const PanelControls controls(bench.window());
  const std::string amplitude = controls.Image8->lastText().toStdString();
  const std::string offset = controls.Image7->lastText().toStdString();
  const std::string heldAmplitude = amplitudeReadoutText(last.held.amplitudeSetting);
  const std::string heldOffset = offsetReadoutText(last.held.offsetCode);
  if (amplitude != heldAmplitude || offset != heldOffset) {
    run.problems.push_back(
        "after action " + std::to_string(action) + ": the readouts show amplitude \"" + amplitude +
        "\" and offset \"" + offset + "\", the generator holds \"" + heldAmplitude + "\" and \"" +
        heldOffset + "\" (level packet " + std::to_string(bench.sentCount()) + ")");
  }
}

LimitsRun runLimits(std::uint64_t seed, std::string& error) {
  LimitsRun run;
  run.seed = seed;
  LimitsBench bench;
  if (!bench.start(error)) return run;
  LimitsDriver driver(bench, seed);
  const std::uint32_t length = kFewestActions + driver.below(kMostActions - kFewestActions + 1);
  for (std::uint32_t i = 1; i <= length; ++i) {
    bench.beginAction(i);
    const std::size_t before = bench.sentCount();
    const std::string action = driver.step();
    const std::size_t after = bench.sentCount();
    run.actions.push_back(action + (after == before
                                        ? "  [no level packet]"
                                        : "  [level packets " + std::to_string(before + 1) + ".." +
                                              std::to_string(after) + "]"));
    if (bench.settle()) checkReadouts(bench, i, run);
  }
  if (!bench.settle()) error = "the deferred apply never settled";
  checkPackets(bench, run);
  checkReadouts(bench, length, run);
  return run;
}

std::string failureText(const LimitsRun& run) {
  std::ostringstream out;
  out << "Seed " << run.seed << ": the limits do not hold on the wire or on the panel.\n"
      << "Replay: FGX01_PROPERTY_SEED=" << run.seed
      << " FGX01_PROPERTY_SEQUENCES=1 build/tests/shell/limits_wire_tests\n"
      << "Actions:\n";
  for (std::size_t i = 0; i < run.actions.size(); ++i) {
    out << "  " << (i + 1) << ". " << run.actions[i] << "\n";
  }
  out << "Problems:\n";
  for (const std::string& problem : run.problems) out << "  - " << problem << "\n";
  return out.str();
}

TEST(LimitsWire, NoPeakBeyondTheLimitsAndThePanelShowsWhatTheGeneratorHolds) {
  const std::optional<std::uint64_t> first = environmentNumber("FGX01_PROPERTY_SEED", kFirstSeed);
  const std::optional<std::uint64_t> count =
      environmentNumber("FGX01_PROPERTY_SEQUENCES", kSequencesInCi);
  ASSERT_TRUE(first) << "FGX01_PROPERTY_SEED is not a number";
  ASSERT_TRUE(count) << "FGX01_PROPERTY_SEQUENCES is not a number";

  std::uint64_t failing = 0;
  std::size_t packets = 0;
  std::size_t underLimits = 0;
  const auto started = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0; i < *count; ++i) {
    std::string error;
    const LimitsRun run = runLimits(*first + i, error);
    ASSERT_TRUE(error.empty()) << "seed " << run.seed << ": " << error;
    packets += run.levelPackets;
    underLimits += run.packetsUnderLimits;
    if (!run.problems.empty()) {
      ++failing;
      ADD_FAILURE() << failureText(run);
    }
  }
  // Sequences that never sent a level packet under limits would check nothing.
  EXPECT_GT(underLimits, 0u) << "no level packet went out while the limits were on";
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::cout << "[ limits   ] " << *count << " sequences from seed " << *first << " in "
            << seconds.count() << " s: " << packets << " level packets, " << underLimits
            << " under limits; " << failing << " fail\n";
}

std::vector<std::uint8_t> levelBytes(std::uint8_t offset, std::uint8_t amplitude,
                                     WaveformKind waveform) {
  std::vector<std::uint8_t> bytes(65, 0);
  bytes[1] = 14;
  bytes[2] = 5;
  bytes[4] = offset;
  bytes[5] = amplitude;
  bytes[9] = static_cast<std::uint8_t>(waveform);
  return bytes;
}

// The decoding the property rests on, worked out by hand: an amplitude byte b comes from set
// values v with nearest(k x 25.5 v) = b (k the gain trim's factor), less nearest(3 - v) below
// byte 60, and times 1 + 0.16 x (f - 400) / 600 for a sine at f kHz above 400 in the 1 MHz range.
TEST(LimitsWire, DecodingFindsTheLeastSetValueOfAByte) {
  struct Case {
    const char* what;
    std::uint8_t offsetByte;
    std::uint8_t amplitudeByte;
    WaveformKind waveform;
    int gain;
    int rangeCode;
    double frequency;
    double leastAmplitude;
    std::uint8_t offsetCode;
  };
  const Case cases[] = {
      {"5 Vpp: 127.5 rounds to 128", 127, 128, WaveformKind::Sine, 10, 5, 1000, 127.5 / 25.5, 127},
      {"2 Vpp: 51, less 1 for the small amplitude", 127, 50, WaveformKind::Sine, 10, 5, 1000,
       50.5 / 25.5, 127},
      {"a library waveform has no gain", 200, 255, WaveformKind::Library, 0, 5, 1000, 254.5 / 25.5,
       200},
      {"the first byte without the small-amplitude correction", 0, 60, WaveformKind::Square, 10, 5,
       1000, 59.5 / 25.5, 0},
      {"gain 0 scales by 0.90", 127, 115, WaveformKind::Square, 0, 5, 1000, 114.5 / 22.95, 127},
      // 1.16 x 127 = 147.3 gives 147, 1.16 x 128 = 148.5 gives 148.
      {"1000 kHz boosts a sine by 1.16", 127, 148, WaveformKind::Sine, 10, 8, 1000, 127.5 / 25.5,
       127},
  };
  for (const Case& c : cases) {
    GeneratorState context;
    context.trims = {10, c.gain, c.gain};
    context.rangeCode = c.rangeCode;
    context.frequencySetting = c.frequency;
    const DecodedLevel level =
        decodeLevel(levelBytes(c.offsetByte, c.amplitudeByte, c.waveform), context);
    EXPECT_NEAR(level.leastAmplitude, c.leastAmplitude, 1e-9) << c.what;
    EXPECT_EQ(level.offsetCodes, std::vector<std::uint8_t>{c.offsetCode}) << c.what;
  }
}

// A 2 Vpp sine at 0 V fits limits of +-1 V exactly; one amplitude byte or one offset code more
// does not.
TEST(LimitsWire, ABreachIsToldOnlyBeyondTheByteThatFits) {
  OutputLimits limits;
  limits.enabled = true;
  limits.low = -1;
  limits.high = 1;
  GeneratorState context;
  context.trims = {10, 10, 10};
  const auto breach = [&](std::uint8_t offset, std::uint8_t amplitude) {
    return limitBreach(decodeLevel(levelBytes(offset, amplitude, WaveformKind::Sine), context),
                       limits);
  };
  EXPECT_EQ(breach(127, 50), "");
  EXPECT_NE(breach(127, 51), "");
  EXPECT_NE(breach(128, 50), "");
  EXPECT_NE(breach(126, 50), "");
  limits.enabled = false;
  EXPECT_EQ(breach(127, 51), "") << "no limits, no breach";
}

}  // namespace

}  // namespace fgx01
