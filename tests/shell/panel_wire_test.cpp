/*
 * Each run drives a PanelBench with an ActionDriver seeded from one number, logs what each step
 * did and how many reports it caused, then lets the bench settle. Only then are the recorded
 * reports and the panel copied into a Sequence and compared through the oracle, because the
 * comparison needs both to be final. The Sequence carries everything the failure text needs, so it
 * can be reported after the bench is gone. Set-up and settling errors travel separately in a
 * string and end the test, while disagreements are collected so that later seeds still run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QToolButton>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "panel_wire_actions.h"
#include "panel_wire_oracle.h"
#include "support/property_seeds.h"

namespace fgx01 {

// Random sequences of front-panel and remote actions on the real main window; once everything
// has settled, the generator must hold what the panel shows. A failure names the seed that
// replays it alone.

namespace {

constexpr std::uint64_t kDefaultSeed = 20240611;
constexpr std::uint64_t kDefaultSequences = 30;
constexpr std::uint32_t kShortestSequence = 10;
constexpr std::uint32_t kLongestSequence = 25;

// The waveform and range buttons that are down, for the action log.
std::string buttonsDown(const TForm1& window) {
  const PanelControls controls(window);
  std::string down;
  // The fixed order of the list keeps log lines comparable from one action to the next. With no
  // button down the result is empty.
  for (const QToolButton* button :
       {controls.GrSpeedButton11, controls.GrSpeedButton12, controls.GrSpeedButton13,
        controls.GrSpeedButton14, controls.GrSpeedButton3, controls.GrSpeedButton4,
        controls.GrSpeedButton5, controls.GrSpeedButton6, controls.GrSpeedButton7,
        controls.GrSpeedButton8, controls.GrSpeedButton9, controls.GrSpeedButton10}) {
    if (!button->isChecked()) continue;
    if (!down.empty()) down += ' ';
    down += button->text().toStdString();
  }
  return down;
}

// One run's complete record, holding values rather than references into the bench, which is
// destroyed when runSequence returns.
struct Sequence {
  std::uint64_t seed = 0;
  std::vector<std::string> actions;
  std::vector<std::size_t> reportsAfter;  // report count after each action
  std::vector<Report> reports;
  PanelView panel;
  std::vector<std::string> disagreements;
  bool checkedAgainstNothing = false;
};

// The action during which the report with the given index was sent, counted from 1.
std::size_t actionOfReport(const Sequence& sequence, std::size_t report) {
  // The counts are cumulative and the report index starts at 0. With counts {0, 2, 5}, report 1
  // gives action 2 and report 2 gives action 3. Report 5 is past them all and gives 4, one more
  // than the number of actions: it was sent while settling.
  for (std::size_t i = 0; i < sequence.reportsAfter.size(); ++i) {
    if (report < sequence.reportsAfter[i]) return i + 1;
  }
  return sequence.reportsAfter.size() + 1;
}

// The result points into the given vector, so it holds only while that vector is alive and
// unchanged. It is null when no report is of the kind.
const Report* lastReport(const std::vector<Report>& reports, bool (*isKind)(const Report&)) {
  const Report* last = nullptr;
  for (const Report& report : reports) {
    if (isKind(report)) last = &report;
  }
  return last;
}

// Expects reports, reportsAfter and panel to be filled in already. The driver's own problems come
// first, then the square limit, which looks at the whole history and so catches a state that a
// later report corrected.
void checkSequence(Sequence& sequence, const ActionDriver& driver) {
  for (const std::string& problem : driver.actionProblems()) {
    sequence.disagreements.push_back(problem);
  }
  if (const std::optional<std::size_t> square = firstSquareAboveLimit(sequence.reports)) {
    // The report at fault need not be a frequency report, so the word quoted is the latest one
    // sent up to and including it. It stays 0 if there was none.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i <= *square; ++i) {
      if (isFrequencyReport(sequence.reports[i])) word = frequencyWordOf(sequence.reports[i]);
    }
    sequence.disagreements.push_back("report " + std::to_string(*square + 1) + " (action " +
                                     std::to_string(actionOfReport(sequence, *square)) +
                                     ") leaves the generator making a square above 100 kHz: "
                                     "frequency word " +
                                     std::to_string(word));
  }
  for (const std::string& problem : sequence.panel.problems) {
    sequence.disagreements.push_back("panel: " + problem);
  }
  for (const std::string& line : wireDisagreements(sequence.panel, sequence.reports)) {
    sequence.disagreements.push_back(line);
  }
  sequence.checkedAgainstNothing = sequence.reports.empty();
}

Sequence runSequence(std::uint64_t seed, std::string& error) {
  Sequence sequence;
  sequence.seed = seed;
  PanelBench bench;
  // The process id and seed make the name distinct for runs in parallel and for successive seeds.
  // If the start fails, the caller gets a record with only its seed and must look at the error
  // first.
  if (!bench.start("-panel-wire-" + std::to_string(::getpid()) + "-" + std::to_string(seed),
                   error)) {
    return sequence;
  }
  ActionDriver driver(bench, seed);
  // The argument is 25 - 10 + 1 = 16, one value for each length from 10 to 25. The length comes
  // from the driver's own generator, so the seed fixes it too.
  const std::uint32_t length =
      kShortestSequence + driver.below(kLongestSequence - kShortestSequence + 1);
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::size_t before = bench.reportCount();
    std::string action = driver.step();
    const std::size_t after = bench.reportCount();
    // Reports are numbered from 1 in the log: a count going from 4 to 6 reads "reports 5..6". The
    // buttons are read after the step, so they show its outcome.
    action +=
        "  [" + buttonsDown(bench.window()) + "; " +
        (after == before ? std::string("no report")
                         : "reports " + std::to_string(before + 1) + ".." + std::to_string(after)) +
        "]";
    sequence.actions.push_back(action);
    sequence.reportsAfter.push_back(bench.reportCount());
  }
  // Must come before the reports and panel are read, since a deferred apply can still send. On
  // failure the checks run anyway, but the caller stops on the error before using them.
  if (!bench.settle()) error = "the deferred apply never settled";
  sequence.reports = bench.reports();
  sequence.panel = readPanel(bench.window());
  checkSequence(sequence, driver);
  return sequence;
}

std::string failureReport(const Sequence& sequence) {
  std::ostringstream out;
  out << "Seed " << sequence.seed << ": the generator does not hold what the panel shows.\n"
      << "Replay: FGX01_PROPERTY_SEED=" << sequence.seed
      << " FGX01_PROPERTY_SEQUENCES=1 build-clang/tests/shell/panel_wire_tests\n"
      << "Actions:\n";
  for (std::size_t i = 0; i < sequence.actions.size(); ++i) {
    out << "  " << (i + 1) << ". " << sequence.actions[i] << "\n";
  }
  out << "Panel: " << describePanel(sequence.panel) << "\n";
  out << "Disagreements:\n";
  for (const std::string& line : sequence.disagreements) out << "  - " << line << "\n";
  // Takes the reasons for an expectation that cannot be worked out; they are dropped, and the
  // "expected" line is simply left out.
  std::vector<std::string> unused;
  if (const Report* level = lastReport(sequence.reports, isLevelReport)) {
    out << "Last level report:     " << hexBytes(*level, 10) << "\n";
    if (const std::optional<LevelExpectation> expected = expectedLevel(sequence.panel, unused)) {
      out << "  expected: " << describeLevel(*expected) << "\n";
    }
  }
  if (const Report* frequency = lastReport(sequence.reports, isFrequencyReport)) {
    out << "Last frequency report: " << hexBytes(*frequency, 23) << "\n";
    // With no waveform button down the output is off, so no frequency is expected and only the
    // report itself is shown.
    if (sequence.panel.waveform != WaveformKind::None) {
      if (const std::optional<FrequencyExpectation> expected =
              expectedFrequency(sequence.panel, unused)) {
        out << "  expected: " << describeFrequency(*expected) << "\n";
      }
    }
  }
  return out.str();
}

TEST(PanelWire, GeneratorHoldsWhatThePanelShows) {
  const std::optional<std::uint64_t> base = environmentNumber("FGX01_PROPERTY_SEED", kDefaultSeed);
  const std::optional<std::uint64_t> count =
      environmentNumber("FGX01_PROPERTY_SEQUENCES", kDefaultSequences);
  // Both values are dereferenced below, so an unreadable setting has to end the test here.
  ASSERT_TRUE(base) << "FGX01_PROPERTY_SEED is not a number";
  ASSERT_TRUE(count) << "FGX01_PROPERTY_SEQUENCES is not a number";

  std::uint64_t disagreeing = 0;
  std::vector<std::uint64_t> checkedAgainstNothing;
  const auto started = std::chrono::steady_clock::now();
  for (std::uint64_t i = 0; i < *count; ++i) {
    std::string error;
    // Seeds are consecutive, so sequence i can be replayed alone by giving base + i as the seed
    // and a count of 1.
    const Sequence sequence = runSequence(*base + i, error);
    ASSERT_TRUE(error.empty()) << "seed " << sequence.seed << ": " << error;
    // Not a failure, but listed at the end so that a pass which compared no reports is visible.
    if (sequence.checkedAgainstNothing) checkedAgainstNothing.push_back(sequence.seed);
    if (!sequence.disagreements.empty()) {
      ++disagreeing;
      ADD_FAILURE() << failureReport(sequence);
    }
  }
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  std::cout << "[ panel    ] " << *count << " sequences from seed " << *base << " in "
            << seconds.count() << " s; " << disagreeing << " disagree\n";
  for (std::uint64_t seed : checkedAgainstNothing) {
    std::cout << "[ panel    ] seed " << seed
              << ": nothing was sent after start-up and the output is off; checked against "
                 "nothing\n";
  }
}

}  // namespace

}  // namespace fgx01
