#pragma once

#include <string_view>

namespace fgx01 {

// One line about a failure that the program otherwise handles quietly (a report that did not
// reach the generator, a settings file that was not written, a refused block), for whoever looks
// at the log. Plain C++, so that the Qt-free libraries can report; the Qt side routes the lines
// to its logging categories.

enum class DiagnosticArea { Hid, Settings, Remote, Files, Scpi };

using DiagnosticSink = void (*)(DiagnosticArea area, std::string_view what);

// Hands `what` to the installed sink; without one it goes nowhere.
void reportFailure(DiagnosticArea area, std::string_view what);

// Installs the sink (nullptr: none). The sink is read without a lock, so it is installed once at
// start, before any other thread exists; tests install and remove theirs on the main thread.
void setDiagnosticSink(DiagnosticSink sink);

}  // namespace fgx01
