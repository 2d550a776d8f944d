/*
 * Forwards failure lines to one replaceable, process-wide function.
 */
#include "core/diagnostics.h"

namespace fgx01 {

namespace {

DiagnosticSink installedSink = nullptr;

}  // namespace

void reportFailure(DiagnosticArea area, std::string_view what) {
  // The sink runs synchronously, on the reporting thread.
  if (installedSink != nullptr) installedSink(area, what);
}

void setDiagnosticSink(DiagnosticSink sink) {
  installedSink = sink;
}

}  // namespace fgx01
