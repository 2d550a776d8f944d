/*
 * Checks how both clients report the program's answer about output limits, as a line of text and
 * an exit status. SetUp leaves an old result in the generator block and starts a thread that plays
 * the program: it writes the case's answer when a command has come and then sets the poll mark, or
 * takes a preset recall from the mailbox and answers there. The test then runs one client against
 * these blocks and compares its whole output and status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/result_value.h"
#include "../support/scratch_files.h"
#include "child_process.h"
#include "remote/remote_blocks.h"
#include "remote/remote_slots.h"

namespace fgx01 {

// fgx01ctl and the Python client telling what the program's output limits made of a command.
// The program is played by this test: its blocks made as the program makes them, and a poller
// that answers as the program would, with the limit result before each poll mark and a preset
// recall's result after it consumed the command.
namespace {

std::string pythonInterpreter() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The answer has two meanings by command. For a waveform, 0 is as given, 1 cut and 2 refused,
// ending in status 0, 5 and 6. For a preset recall, 1 is as given and 7 is cut, ending in 0 and 5.
struct AnswerCase {
  const char* situation;
  bool python;
  std::vector<std::string> command;
  std::int32_t answer;  // what the program writes into the result slot; -1: nothing
  int status;
  std::string message;  // after the client's name and ": "
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.situation;
}

class LimitAnswers : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    runtime = scratch.file("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    std::string error;
    program = valueOr(RemoteBlocks::openIn(runtime, ""), error);
    ASSERT_NE(program, nullptr) << error;
    // A result a command before this one left behind.
    program->FGX200Data().set(remote_slots::kLimitResult, remote_slots::kLimitCut);
    const std::int32_t answer = GetParam().answer;
    // The thread gets its own copy of the answer and starts only when the blocks are open and the
    // old result is in place.
    poller = std::thread([this, answer] {
      SharedBlock& generator = program->FGX200Data();
      SharedBlock& mailbox = program->MXS200Data();
      while (!stopping) {
        if (generator.get(remote_slots::kPollMark) != remote_slots::kPollMarkValue) {
          // While the amplitude is 0 no waveform command has come, so the first pass sets only the
          // mark and leaves the old cut result for the client to meet. An answer of -1 never
          // touches the slot: a client that did not clear it would then report a cut that belongs
          // to an earlier command.
          if (answer >= 0 && generator.get(remote_slots::kAmplitude) != 0) {
            generator.set(remote_slots::kLimitResult, answer);
          }
          // The mark comes after the result because a client may read the result as soon as it
          // sees the mark.
          generator.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
        }
        // Only a recall is taken here; another command would stay in the mailbox. The answer is
        // written without a check for -1, as the recall cases give 7 and 1.
        if (mailbox.takeIf(remote_slots::kCommand, remote_slots::kPresetRecallCommand)) {
          mailbox.set(remote_slots::kPresetResult, answer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  void TearDown() override {
    // Setting the flag first lets the thread end, and it must have ended before the block it uses
    // is destroyed.
    stopping = true;
    if (poller.joinable()) poller.join();
  }

  ScratchFolder scratch{"fgx01-limit-answer-test"};
  std::string runtime;
  std::unique_ptr<RemoteBlocks> program;
  std::atomic<bool> stopping{false};
  std::thread poller;
};

TEST_P(LimitAnswers, TheClientSaysItAndEndsWithItsStatus) {
  const AnswerCase& c = GetParam();
  std::vector<std::string> arguments =
      c.python ? std::vector<std::string>{pythonInterpreter(), FGX01_PYTHON_CLIENT}
               : std::vector<std::string>{FGX01CTL_PROGRAM, "--timeout", "10"};
  arguments.insert(arguments.end(), c.command.begin(), c.command.end());
  child_process::Options options;
  options.environment = {{"XDG_RUNTIME_DIR", runtime}};
  const child_process::Result result =
      child_process::run(arguments, options, scratch.file("client.log"));
  EXPECT_EQ(result.status, c.status) << result.output;
  const std::string name = c.python ? "fgx01_remote.py" : "fgx01ctl";
  // The whole output is compared, so a client with nothing to report must print nothing at all,
  // not even its name.
  EXPECT_EQ(result.output, c.message.empty() ? "" : name + ": " + c.message + "\n");
}

// Both clients must use these same words. A recalled preset has its own sentence, because it also
// names the preset.
const char* const kCut = "the output limits cut the setting (see the program's status bar)";
const char* const kRefused = "refused: the setting lies beyond the output limits (strict)";

INSTANTIATE_TEST_SUITE_P(
    Table, LimitAnswers,
    ::testing::Values(
        AnswerCase{"fgx01ctl: as given", false, {"sine", "1k"}, 0, 0, ""},
        AnswerCase{"fgx01ctl: cut", false, {"sine", "1k", "5"}, 1, 5, kCut},
        AnswerCase{"fgx01ctl: refused", false, {"direct", "2k", "3", "0.5"}, 2, 6, kRefused},
        AnswerCase{"fgx01ctl: a program that writes no result; the old one is cleared",
                   false,
                   {"triangle", "20", "2"},
                   -1,
                   0,
                   ""},
        AnswerCase{"fgx01ctl: a recalled preset cut",
                   false,
                   {"preset", "recall", "3"},
                   7,
                   5,
                   "preset 3 was recalled, but the output limits cut its setting (see the "
                   "program's status bar)"},
        AnswerCase{
            "fgx01ctl: a recalled preset as given", false, {"preset", "recall", "3"}, 1, 0, ""},
        AnswerCase{"Python: as given", true, {"sine", "1000", "2", "0"}, 0, 0, ""},
        AnswerCase{"Python: cut", true, {"square", "1000", "8", "0"}, 1, 5, kCut},
        AnswerCase{"Python: refused", true, {"sine", "1000", "9", "0"}, 2, 6, kRefused},
        AnswerCase{"Python: a program that writes no result; the old one is cleared",
                   true,
                   {"sine", "1000", "2", "0"},
                   -1,
                   0,
                   ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) {
      // The situations hold blanks and colons, which a test name may not contain, so the index
      // names the case.
      return "Case" + std::to_string(info.index);
    });

}  // namespace

}  // namespace fgx01
