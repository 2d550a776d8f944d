#include "remote_command.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Writes = std::vector<std::pair<std::size_t, std::int32_t>>;

std::map<std::size_t, std::int32_t> slotsOf(const RemoteCommand& command) {
  std::map<std::size_t, std::int32_t> slots;
  for (const auto& [slot, value] : command.writes) slots[slot] = value;
  return slots;
}

TEST(ReadQuantity, NumbersMultipliersAndUnits) {
  const std::tuple<const char*, const char*, double> cases[] = {
      {"1k", "Hz", 1000}, {"1kHz", "Hz", 1000},  {"2.5", "V", 2.5},   {"2,5V", "V", 2.5},
      {"-1", "V", -1},    {"250m", "Hz", 0.25},  {"1M", "Hz", 1e6},   {"5Vpp", "V", 5},
      {"10s", "s", 10},   {"100u", "s", 0.0001}, {"1e3", "Hz", 1000}, {".5", "V", 0.5}};
  for (const auto& [text, unit, expected] : cases) {
    const std::optional<double> value = readQuantity(text, unit);
    ASSERT_TRUE(value) << text;
    EXPECT_DOUBLE_EQ(*value, expected) << text;
  }
  for (const char* bad : {"", "k", "1x", "1 k", "abc", "1kk", "Hz", "1kV"}) {
    EXPECT_FALSE(readQuantity(bad, "Hz")) << bad;
  }
}

TEST(ParseRemoteCommand, WaveformsWriteTheirSlotsFunctionLast) {
  const ParseResult sine = parseRemoteCommand({"sine", "1k"});
  ASSERT_TRUE(sine.command) << sine.error;
  EXPECT_EQ(sine.command->target, RemoteCommand::Target::Generator);
  EXPECT_EQ(sine.command->writes.back(), (std::pair<std::size_t, std::int32_t>{1, 1}));
  const auto slots = slotsOf(*sine.command);
  EXPECT_EQ(slots.at(2), 1000000);  // millihertz
  EXPECT_EQ(slots.at(3), 5000);     // millivolts, the default amplitude
  EXPECT_EQ(slots.at(4), 0);
  EXPECT_EQ(slots.at(10), 0);

  const auto square = slotsOf(*parseRemoteCommand({"square", "2.5kHz", "4", "-1"}).command);
  EXPECT_EQ(square.at(1), 2);
  EXPECT_EQ(square.at(2), 2500000);
  EXPECT_EQ(square.at(3), 4000);
  EXPECT_EQ(square.at(4), -1000);
  EXPECT_EQ(slotsOf(*parseRemoteCommand({"triangle", "10"}).command).at(1), 3);
}

TEST(ParseRemoteCommand, SweepLibraryDirectOffOnShowHide) {
  const auto sweep = slotsOf(*parseRemoteCommand({"sweep", "100", "10k", "20"}).command);
  EXPECT_EQ(sweep.at(1), 4);
  EXPECT_EQ(sweep.at(2), 100000);
  EXPECT_EQ(sweep.at(20), 10000000);
  EXPECT_EQ(sweep.at(21), 20000);

  const auto library = slotsOf(*parseRemoteCommand({"library", "saw.lib", "500"}).command);
  EXPECT_EQ(library.at(1), 5);
  EXPECT_EQ(library.at(30), 7);
  EXPECT_EQ(library.at(31), 's');
  EXPECT_EQ(library.at(37), 'b');
  EXPECT_EQ(library.at(2), 500000);

  const auto direct = slotsOf(*parseRemoteCommand({"direct", "50", "2", "0.5"}).command);
  EXPECT_EQ(direct.at(1), 0);
  EXPECT_EQ(direct.at(2), 50000);

  EXPECT_EQ(parseRemoteCommand({"off"}).command->writes, (Writes{{10, 223}}));
  EXPECT_EQ(parseRemoteCommand({"on"}).command->writes, (Writes{{10, 0}}));
  const ParseResult show = parseRemoteCommand({"show"});
  EXPECT_EQ(show.command->target, RemoteCommand::Target::Mailbox);
  EXPECT_EQ(show.command->writes, (Writes{{1, 1}, {0, 14}}));
  EXPECT_EQ(parseRemoteCommand({"hide"}).command->writes, (Writes{{1, 0}, {0, 14}}));
}

TEST(ParseRemoteCommand, BadArgumentsAreRefusedWithAReason) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, "no command"},
      {{"saw"}, "unknown command"},
      {{"sine"}, "takes"},
      {{"sine", "1k", "5", "0", "9"}, "takes"},
      {{"sine", "2M"}, "frequency must lie between"},
      {{"sine", "abc"}, "cannot read the frequency"},
      {{"sine", "1k", "9"}, "amplitude must lie between"},
      {{"sine", "1k", "5", "3"}, "offset must lie between"},
      {{"sweep", "100", "10k"}, "takes"},
      {{"sweep", "0.5", "10k", "10"}, "sweep frequency must lie between"},
      {{"sweep", "100", "10k", "0"}, "sweep time must lie between"},
      {{"library", std::string(220, 'x')}, "1 to 219 characters"},
      {{"off", "now"}, "takes no values"},
  };
  for (const auto& [arguments, reason] : cases) {
    const ParseResult result = parseRemoteCommand(arguments);
    EXPECT_FALSE(result.command) << reason;
    EXPECT_NE(result.error.find(reason), std::string::npos) << result.error;
  }
  EXPECT_TRUE(parseRemoteCommand({"--help"}).help);
}

}  // namespace
