#include <QLineEdit>
#include <QSlider>

#include "front_panel_fixture.h"
#include "panel/image_widget.h"

namespace fgx01 {

namespace {

using EntriesTest = FrontPanelTest;

struct FrequencyCase {
  const char* typed;
  bool accepted;
  double frequency;  // the setting afterwards
  int slider;        // TrackBar4 afterwards
};

void PrintTo(const FrequencyCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class FrequencyEntry : public FrontPanelTest,
                       public ::testing::WithParamInterface<FrequencyCase> {};

// Range "1kHz" (100..1000 Hz), starting at 1000 Hz with the slider at 90.
TEST_P(FrequencyEntry, InTheOneKilohertzRange) {
  const FrequencyCase& c = GetParam();
  startConnected();
  click(window->GrSpeedButton11);
  bus.writes.clear();
  click(window->Image5);
  ASSERT_FALSE(window->Edit1->isHidden());
  EXPECT_TRUE(window->Image5->isHidden());
  EXPECT_EQ(window->Edit1->text(), "1000");
  EXPECT_EQ(window->Edit5->text(), " Hz       ");
  type(window->Edit1, QString::fromLatin1(c.typed));
  EXPECT_TRUE(window->Edit1->isHidden());
  EXPECT_TRUE(window->Edit5->isHidden());
  EXPECT_FALSE(window->Image5->isHidden());
  EXPECT_EQ(state().frequencySetting, c.frequency);
  EXPECT_EQ(window->TrackBar4->value(), c.slider);
  EXPECT_EQ(bus.writes.size(), c.accepted ? 2u : 0u) << "an accepted value applies at once";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyEntry,
    ::testing::Values(FrequencyCase{"550", true, 550, 45}, FrequencyCase{"1000", true, 1000, 90},
                      FrequencyCase{"99.9999999995", true, 99.9999999995, 0},
                      FrequencyCase{"99.99", false, 1000, 90},
                      FrequencyCase{"1001", false, 1000, 90}, FrequencyCase{"1e3", true, 1000, 90},
                      FrequencyCase{"550,5", true, 550.5, 45},
                      FrequencyCase{"5,5,0", false, 1000, 90},
                      FrequencyCase{"550 ", false, 1000, 90}, FrequencyCase{"  550", true, 550, 45},
                      FrequencyCase{"", false, 1000, 90}));

TEST_F(EntriesTest, FrequencyInTheOneMegahertzRangeIsInKilohertz) {
  startConnected();
  click(window->GrSpeedButton11);
  click(window->GrSpeedButton3);
  click(window->Image5);
  type(window->Edit1, "250");
  EXPECT_EQ(state().frequencySetting, 250);
  EXPECT_EQ(window->Image5->lastText(), "250.00 kHz       ");
  click(window->Image5);
  type(window->Edit1, "1000000");
  EXPECT_EQ(state().frequencySetting, 250);
}

TEST_F(EntriesTest, FrequencyReadoutCannotBeClickedInSweepMode) {
  startConnected();
  click(window->GrSpeedButton14);
  click(window->Image5);
  EXPECT_TRUE(window->Edit1->isHidden());
}

struct AmplitudeCase {
  const char* typed;
  double amplitude;
  int slider;
  const char* readout;
};

void PrintTo(const AmplitudeCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class AmplitudeEntry : public FrontPanelTest,
                       public ::testing::WithParamInterface<AmplitudeCase> {};

TEST_P(AmplitudeEntry, ClampedAndTheSliderFollows) {
  const AmplitudeCase& c = GetParam();
  startConnected();
  click(window->GrSpeedButton11);
  bus.writes.clear();
  click(window->Image8);
  EXPECT_EQ(window->Edit7->text(), "5.00");
  type(window->Edit7, QString::fromLatin1(c.typed));
  EXPECT_TRUE(window->Edit7->isHidden());
  EXPECT_EQ(state().amplitudeSetting, c.amplitude);
  EXPECT_EQ(window->TrackBar7->value(), c.slider);
  EXPECT_EQ(window->Image8->lastText(), c.readout);
  EXPECT_TRUE(bus.writes.empty()) << "the amplitude applies a second later";
  ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.writes.empty(); }, 1500));
  EXPECT_EQ(bus.writes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, AmplitudeEntry,
                         ::testing::Values(AmplitudeCase{"0", 0.2, 98, "0.20  "},
                                           AmplitudeCase{"12", 10, 0, "10.00  "},
                                           AmplitudeCase{"7.25", 7.25, 28, "7.25  "}));

TEST_F(EntriesTest, RmsEntrySetsThePeakToPeakAmplitude) {
  startConnected();
  click(window->GrSpeedButton11);
  click(window->Image2);
  EXPECT_EQ(window->Edit8->text(), "1.77");
  type(window->Edit8, "1");
  EXPECT_NEAR(state().amplitudeSetting, 2.8284271247461903, 1e-12);
  EXPECT_EQ(window->Image8->lastText(), "2.83  ");
  EXPECT_EQ(window->Image2->lastText(), "1.00");
  EXPECT_EQ(window->TrackBar7->value(), 72);

  click(window->Image2);
  type(window->Edit8, "5");
  EXPECT_EQ(state().amplitudeSetting, 10);
  EXPECT_EQ(window->Image2->lastText(), "3.54");
}

struct OffsetCase {
  const char* typed;
  int code;
  int slider;
  const char* readout;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
  *out << '"' << c.typed << '"';
}

class OffsetEntry : public FrontPanelTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(OffsetEntry, ClampedRoundedAndTheSliderFollows) {
  const OffsetCase& c = GetParam();
  startConnected();
  click(window->Image7);
  type(window->Edit6, QString::fromLatin1(c.typed));
  EXPECT_EQ(state().offsetCode, c.code);
  EXPECT_EQ(window->TrackBar6->value(), c.slider);
  EXPECT_EQ(window->Image7->lastText(), c.readout);
  EXPECT_TRUE(state().levelChanged);
}

INSTANTIATE_TEST_SUITE_P(Table, OffsetEntry,
                         ::testing::Values(OffsetCase{"3", 254, 1, "2.50  "},
                                           OffsetCase{"-1.25", 63, 192, "-1.26  "},
                                           OffsetCase{".", 127, 128, "0.00  "},
                                           OffsetCase{"1.23", 189, 66, "1.22  "}));

TEST_F(EntriesTest, OffsetEditorAtTheTopShowsTheUnlimitedValue) {
  startConnected();
  window->TrackBar6->setValue(0);
  click(window->Image7);
  EXPECT_EQ(window->Edit6->text(), "2.52");
}

TEST_F(EntriesTest, UnreadableAmplitudeKeepsTheValueButStillSchedulesTheApply) {
  startConnected();
  click(window->GrSpeedButton11);
  bus.writes.clear();
  click(window->Image8);
  type(window->Edit7, "abc");
  EXPECT_EQ(state().amplitudeSetting, 5);
  EXPECT_TRUE(window->Edit7->isHidden());
  EXPECT_TRUE(window->engine().Timer8().isActive());
}

struct SweepFieldsCase {
  const char* start;
  const char* stop;
  const char* time;
  const char* startAfter;
  const char* stopAfter;
  const char* timeAfter;
};

void PrintTo(const SweepFieldsCase& c, std::ostream* out) {
  *out << c.start << " / " << c.stop << " / " << c.time;
}

class SweepFields : public FrontPanelTest, public ::testing::WithParamInterface<SweepFieldsCase> {};

TEST_P(SweepFields, ReadLimitedAndWrittenBack) {
  const SweepFieldsCase& c = GetParam();
  startConnected();
  click(window->GrSpeedButton14);
  window->Edit3->setText(QString::fromLatin1(c.start));
  window->Edit4->setText(QString::fromLatin1(c.stop));
  window->Edit9->clear();
  QTest::keyClicks(window->Edit9, QString::fromLatin1(c.time));
  QTest::keyClick(window->Edit9, Qt::Key_Return);
  EXPECT_EQ(window->Edit3->text(), c.startAfter);
  EXPECT_EQ(window->Edit4->text(), c.stopAfter);
  EXPECT_EQ(window->Edit9->text(), c.timeAfter);
  EXPECT_EQ(state().sweepStartFrequency, QString(c.startAfter).toDouble());
  EXPECT_EQ(state().sweepStopFrequency, QString(c.stopAfter).toDouble());
  EXPECT_EQ(state().sweepTime, QString(c.timeAfter).toDouble());
  EXPECT_TRUE(state().sweepRunning);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepFields,
    ::testing::Values(SweepFieldsCase{"abc", "10000", "10", "1", "10000", "10"},
                      SweepFieldsCase{"0.5", "2000000", "0", "1", "1000000", "1"},
                      SweepFieldsCase{"0", "-5", "200000", "1", "1", "100000"},
                      SweepFieldsCase{"1500.5", "20", "2.5", "1500.5", "20", "2.5"}));

}  // namespace

}  // namespace fgx01
