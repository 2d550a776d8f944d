#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics.h"

namespace fgx01 {

// Collects what reportFailure() receives while it lives; the sink is a plain function, so the
// lines go to one list shared by all instances (tests run one at a time).
class RecordedReports {
 public:
  struct Report {
    DiagnosticArea area;
    std::string what;
  };

  RecordedReports() {
    lines().clear();
    setDiagnosticSink(record);
  }
  ~RecordedReports() { setDiagnosticSink(nullptr); }
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;

  const std::vector<Report>& reports() const { return lines(); }

 private:
  static std::vector<Report>& lines() {
    static std::vector<Report> received;
    return received;
  }
  static void record(DiagnosticArea area, std::string_view what) {
    lines().push_back({area, std::string(what)});
  }
};

}  // namespace fgx01
