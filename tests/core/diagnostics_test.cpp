/*
 * Checks that reportFailure passes its area and text to the installed sink, in order, and that
 * nothing arrives once the sink is removed.
 */
#include "core/diagnostics.h"

#include <gtest/gtest.h>

#include "../support/recorded_reports.h"

namespace fgx01 {

TEST(Diagnostics, TheSinkReceivesEachAreaAndText) {
  const RecordedReports recorded;
  const DiagnosticArea areas[] = {DiagnosticArea::Hid, DiagnosticArea::Settings,
                                  DiagnosticArea::Remote, DiagnosticArea::Files};
  const char* const texts[] = {"hid line", "settings line", "remote line", "files line"};
  for (int i = 0; i < 4; ++i) reportFailure(areas[i], texts[i]);
  ASSERT_EQ(recorded.reports().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recorded.reports()[i].area, areas[i]) << i;
    EXPECT_EQ(recorded.reports()[i].what, texts[i]) << i;
  }
}

namespace {

int calls = 0;

// A plain function gets no object to count in, hence the counter outside it.
void countCall(DiagnosticArea, std::string_view) {
  ++calls;
}

}  // namespace

TEST(Diagnostics, NothingArrivesOnceTheSinkIsRemoved) {
  // The counter outlives a test run, so a repeated run in the same process would otherwise start
  // at 1.
  calls = 0;
  setDiagnosticSink(countCall);
  reportFailure(DiagnosticArea::Hid, "while installed");
  setDiagnosticSink(nullptr);
  reportFailure(DiagnosticArea::Hid, "after removal");
  EXPECT_EQ(calls, 1);
}

}  // namespace fgx01
