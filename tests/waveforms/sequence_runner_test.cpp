#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_front_panel_actions.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

using Calls = std::vector<std::string>;

struct StepCase {
  const char* name;
  const char* line;  // Function, Freq., Offset, Voltage, Time; a time of 0 holds the step
  Calls expected;
};

void PrintTo(const StepCase& step, std::ostream* out) {
  *out << step.name;
}

class SequenceRunnerTest : public ::testing::TestWithParam<StepCase> {};

// Each step, read by the runner on its own, asks the panel for these actions in this order.
TEST_P(SequenceRunnerTest, AStepPressesTheButtonsAUserWould) {
  FakeFrontPanelActions panel;
  TForm900 runner(panel);
  runner.Memo1->setPlainText(QString::fromLatin1(GetParam().line));
  runner.Button1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.calls.size() >= GetParam().expected.size(); }));
  EXPECT_EQ(panel.take(), GetParam().expected);

  runner.Button3Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.calls.empty(); }));
  EXPECT_EQ(panel.take(), Calls{"switchOutputOff"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SequenceRunnerTest,
    ::testing::Values(
        // 1 kHz lies in "10k", whose unit is the hertz.
        StepCase{"SineIn10k",
                 "1\t1000\t0.5\t4\t0",
                 {"switchOutputOff", "pressRange 6 carrying 1000", "setValues 1000 0.5 4",
                  "setWaveformButton 1 down"}},
        // 50 kHz: "100k", in kilohertz.
        StepCase{"SquareIn100k",
                 "2\t50000\t-1\t2\t0",
                 {"switchOutputOff", "pressRange 7 carrying 50000", "setValues 50 -1 2",
                  "setWaveformButton 2 down"}},
        // 20 mHz chooses "0.05Hz", in millihertz, but a step's
        // frequency is held to at least 1 Hz.
        StepCase{"TriangleBelowOneHertz",
                 "3\t0.02\t0\t1\t0",
                 {"switchOutputOff", "pressRange 1 carrying 0.02", "setValues 1000 0 1",
                  "setWaveformButton 3 down"}},
        // A function that is not a basic waveform plays the sine without
        // releasing first; the values are held to 1 MHz, +2.5 V and 10 Vpp.
        StepCase{
            "OtherFunctionHeldToTheLimits",
            "5\t2000000\t3\t12\t0",
            {"pressRange 8 carrying 2000000", "setValues 1000 2.5 10", "setWaveformButton 1 down"}},
        // 0.5 Hz up to 1 Hz keeps the range (the fake's is "1kHz", in hertz);
        // the frequency is held to 1 Hz and the voltage to 0.1 Vpp.
        StepCase{"KeepsTheRange",
                 "1\t0.7\t0\t0.05\t0",
                 {"switchOutputOff", "setValues 1 0 0.1", "setWaveformButton 1 down"}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace fgx01
