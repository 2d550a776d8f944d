/*
 * Checks that a command goes to the one program whose generator --device names, and not to the
 * other. The fixture opens two sets of blocks in one private runtime folder, claims a generator
 * for each and then starts a thread that answers polls; the thread must be joined before the
 * blocks go. The clients run as child processes that find the blocks through XDG_RUNTIME_DIR. What
 * arrived is read back from slot 1 of both generator blocks and judged together with the client's
 * exit status and output.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../support/result_value.h"
#include "../support/scratch_files.h"
#include "child_process.h"
#include "remote/generator_claims.h"
#include "remote/remote_blocks.h"

namespace fgx01 {

// fgx01ctl and the Python client sending to one of two programs by the generator it holds. The
// programs are played by this test: blocks and claims made as the program makes them, and a
// poller that answers every poll mark, so that no real program is needed.
namespace {

std::string pythonProgram() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

enum class Client { Fgx01ctl, Python };

void PrintTo(Client client, std::ostream* out) {
  *out << (client == Client::Fgx01ctl ? "fgx01ctl" : "fgx01_remote.py");
}

// What --device names, as the user writes it; "" for no --device at all.
struct DeviceCase {
  const char* situation;
  // A leading @ marks a file in the scratch folder, whose path is not known when the table is
  // built: the test turns @by-serial/B2 into the full path of that link.
  std::string wanted;
  int instance;  // whose generator block gets the command; 0: nobody's, status 1
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
  *out << c.situation;
}

// Two programs of one user: instance 1 holds the generator A1, instance 2 holds B2; C3 was held
// by a program that is gone.
class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    runtime = scratch.file("runtime");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    // Empty files stand for the device nodes. No hidraw9 is made, so @hidraw9 is a path with
    // nothing behind it.
    for (const char* node : {"hidraw7", "hidraw8"}) writeText(scratch.file(node), "");
    ASSERT_EQ(::mkdir(scratch.file("by-serial").c_str(), 0700), 0);
    // This link and the path claimed for B2 below differ as text though they lead to one file,
    // which is what the by-serial case depends on.
    ASSERT_EQ(::symlink(scratch.file("hidraw8").c_str(), scratch.file("by-serial/B2").c_str()), 0);
    std::string error;
    for (int n = 0; n < 2; ++n) {
      // The first set stays open while the second is opened, so both are held in one folder at the
      // same time.
      programs[n] = valueOr(RemoteBlocks::openIn(runtime, ""), error);
      ASSERT_NE(programs[n], nullptr) << error;
      claims[n] = std::make_unique<GeneratorClaims>(runtime, programs[n]->instance(),
                                                    programs[n]->blocksSuffix());
    }
    ASSERT_TRUE(claims[0]->take({.path = scratch.file("hidraw7"), .serialNumber = "A1"}));
    ASSERT_TRUE(claims[1]->take({.path = scratch.file("hidraw8"), .serialNumber = "B2"}));
    const std::string stale = runtime + "/fgx01-generator-sn-C3.lock";
    // This claim is only a file, with no program behind it. Process 1 does exist, so the pid alone
    // would not show that the claim is stale. %2Fdev%2Fhidraw9 is /dev/hidraw9 with its slashes
    // escaped.
    writeText(stale, "pid=1\ninstance=3\nblocks=-3\nserial=C3\npath=%2Fdev%2Fhidraw9\n");
    ::chmod(stale.c_str(), 0600);
    // The thread starts last because it uses both programs without a null check.
    poller = std::thread([this] {
      while (!stopping) {
        for (const auto& program : programs) {
          if (program->FGX200Data().get(5) != 56) program->FGX200Data().set(5, 56);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  void TearDown() override {
    // The flag must be set before the join, since the loop has no other end. A fatal failure in
    // SetUp can leave the thread unstarted while TearDown still runs, and joining such a thread
    // would throw.
    stopping = true;
    if (poller.joinable()) poller.join();
  }

  child_process::Result run(Client client, const std::string& wanted,
                            const std::vector<std::string>& command) {
    std::vector<std::string> arguments =
        client == Client::Fgx01ctl ? std::vector<std::string>{FGX01CTL_PROGRAM, "--timeout", "10"}
                                   : std::vector<std::string>{pythonProgram(), FGX01_PYTHON_CLIENT};
    // An empty value leaves the option out altogether instead of passing an empty one. The option
    // goes before the command, as in the usage line.
    if (!wanted.empty()) arguments.insert(arguments.end(), {"--device", wanted});
    arguments.insert(arguments.end(), command.begin(), command.end());
    child_process::Options options;
    // The scratch runtime folder keeps the clients away from a program the user may really be
    // running.
    options.environment = {{"XDG_RUNTIME_DIR", runtime}};
    return child_process::run(arguments, options, scratch.file("client.log"));
  }

  // The waveform function each program's generator block holds.
  std::vector<int> functions() {
    // Slot 1 stays 0 until a command comes, so {0, 1} means that the second program alone got a
    // sine.
    return {programs[0]->FGX200Data().get(1), programs[1]->FGX200Data().get(1)};
  }

  // Members are destroyed from the last to the first: the claims go before the blocks they were
  // made from, and the scratch folder goes after both.
  ScratchFolder scratch{"fgx01-device-test"};
  std::string runtime;
  std::unique_ptr<RemoteBlocks> programs[2];
  std::unique_ptr<GeneratorClaims> claims[2];
  std::atomic<bool> stopping{false};
  std::thread poller;
};

class ByDevice : public TwoPrograms,
                 public ::testing::WithParamInterface<std::tuple<Client, DeviceCase>> {};

TEST_P(ByDevice, TheCommandReachesOnlyThatGeneratorsProgram) {
  const auto& [client, c] = GetParam();
  const std::string wanted =
      c.wanted.starts_with("@") ? scratch.file(c.wanted.substr(1)) : c.wanted;
  const bool ctl = client == Client::Fgx01ctl;
  const child_process::Result result =
      run(client, wanted,
          ctl ? std::vector<std::string>{"sine", "1k"}
              : std::vector<std::string>{"sine", "1000", "2", "0"});
  // With instance 2 this becomes {0, 1}; with instance 0 it stays {0, 0}, so a refused command
  // must have left both blocks alone.
  std::vector<int> expected = {0, 0};
  if (c.instance == 0) {
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output, std::string(ctl ? "fgx01ctl" : "fgx01_remote.py") +
                                 ": no running fgx01 holds the FGX01 " + wanted + "\n");
  } else {
    EXPECT_EQ(result.status, 0) << result.output;
    expected[c.instance - 1] = 1;
  }
  EXPECT_EQ(functions(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByDevice,
    ::testing::Combine(::testing::Values(Client::Fgx01ctl, Client::Python),
                       ::testing::Values(DeviceCase{"no --device: the documented names", "", 1},
                                         DeviceCase{"the serial number of the second", "B2", 2},
                                         DeviceCase{"the serial number of the first", "A1", 1},
                                         DeviceCase{"the device path of the second", "@hidraw8", 2},
                                         DeviceCase{"the by-serial link of the second",
                                                    "@by-serial/B2", 2},
                                         DeviceCase{"a generator whose program has gone", "C3", 0},
                                         DeviceCase{"a generator nobody holds", "D4", 0},
                                         DeviceCase{"a path nobody holds", "@hidraw9", 0})),
    [](const ::testing::TestParamInfo<std::tuple<Client, DeviceCase>>& info) {
      // Combine varies its last list fastest, so indexes 0 to 7 are fgx01ctl and 8 to 15 Python:
      // 10 becomes PythonCase2. The 8 must follow the number of device cases, or names would
      // repeat.
      return std::string(std::get<0>(info.param) == Client::Fgx01ctl ? "Ctl" : "Python") + "Case" +
             std::to_string(info.index % 8);
    });

// The square for B2 puts 2 into the second block, the triangle without a device puts 3 into the
// first, and the sine for D4 must raise NotRunning without changing either: {3, 2}.
TEST_F(TwoPrograms, ThePythonFunctionTakesTheDeviceAndWorksWithoutIt) {
  const std::string script =
      "import sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import fgx01_remote\n"
      "fgx01_remote.send('square', 2000, 4, 0, device='B2')\n"
      "fgx01_remote.send('triangle', 100, 1, 0)\n"
      "try:\n"
      "    fgx01_remote.send('sine', 100, 1, 0, device='D4')\n"
      "except fgx01_remote.NotRunning as error:\n"
      "    print(error)\n";
  // The client's path up to its last slash, which the script gets as sys.argv[1] and puts on the
  // import path.
  const std::string folder =
      std::string(FGX01_PYTHON_CLIENT).substr(0, std::string(FGX01_PYTHON_CLIENT).rfind('/'));
  child_process::Options options;
  options.environment = {{"XDG_RUNTIME_DIR", runtime}};
  const child_process::Result result = child_process::run({pythonProgram(), "-c", script, folder},
                                                          options, scratch.file("client.log"));
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "no running fgx01 holds the FGX01 D4\n");
  EXPECT_EQ(functions(), (std::vector<int>{3, 2}));
}

TEST_F(TwoPrograms, TheOptionIsExplainedAndNeedsAValue) {
  const child_process::Result help = run(Client::Fgx01ctl, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: fgx01ctl [--timeout SECONDS] [--device WANTED] COMMAND"),
            std::string::npos)
      << help.output;
  for (const Client client : {Client::Fgx01ctl, Client::Python}) {
    // The option goes in as the command, with nothing after it, because run adds no --device of
    // its own for an empty value.
    const child_process::Result bare = run(client, "", {"--device"});
    EXPECT_EQ(bare.status, 2) << bare.output;
  }
  EXPECT_EQ(functions(), (std::vector<int>{0, 0}));
}

}  // namespace

}  // namespace fgx01
