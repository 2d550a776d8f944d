#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <chrono>
#include <memory>
#include <thread>

#include "device/hid_link.h"

namespace fgx01 {

// Runs on the GUI thread what GeneratorConnection's writer thread has handed over so far (its
// failures, as queued calls on the application object) until every write given before the call
// is done, and nothing else: no timer fires and no socket or folder change is read, so a watcher
// of the bus does not look meanwhile. False when the writes did not finish within limit.
inline bool runWriterDeliveries(HidLink& link,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto done = std::make_shared<bool>(false);
  link.whenWritten([done] { *done = true; });
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    if (*done) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace fgx01
