// Plays a wave sequence of equal short steps on the whole front panel (a recording generator) and
// prints how long it took beside the sum of its step times, measured in the same run:
//   sequence_timing [STEPS [SECONDS_PER_STEP]]      (default 600 steps of 0.05 s)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/front_panel_assembly.h"
#include "device/hid_link.h"
#include "shell/tform1.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"
#include "windows/tform900.h"

using namespace fgx01;

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int steps = argc > 1 ? std::atoi(argv[1]) : 600;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.05;
  if (steps < 1 || !(seconds > 0)) {
    std::fprintf(stderr, "usage: sequence_timing [STEPS [SECONDS_PER_STEP]]\n");
    return 2;
  }
  QtScratchFolder folder;
  RecordingDialogs dialogs;
  RecordingHidBus bus;
  bus.interfaces.push_back({"/dev/hidraw0", 0xfedc, 0x0e01});
  HidLink link(bus);
  const auto window =
      buildFrontPanel(link, {folder.path() + "/", folder.path() + "/settings"}).window;
  window->show();
  link.OpenDeviceW();

  // Alternating waveforms and frequencies, so that every step sends its packets.
  QString rows;
  for (int i = 0; i < steps; ++i) {
    rows += QStringLiteral("%1\t%2\t0\t5\t%3\n")
                .arg(i % 3 + 1)
                .arg(i % 2 == 0 ? 1000 : 2000)
                .arg(seconds);
  }
  TForm900& sequence = window->waveSequence();
  sequence.Memo1->setPlainText(rows);
  sequence.Button1Click();
  // The first step starts one idle tick after "Run"; time from there.
  if (!QTest::qWaitFor([&] { return sequence.SequenceLineIndex > 0; }, 5000)) {
    std::fprintf(stderr, "sequence_timing: the sequence did not start\n");
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  if (!QTest::qWaitFor([&] { return sequence.Button1->isEnabled(); },
                       static_cast<int>(steps * seconds * 2000) + 10000)) {
    std::fprintf(stderr, "sequence_timing: the sequence did not end\n");
    return 1;
  }
  const double played = clock.elapsed() / 1000.0;
  const double scheduled = steps * seconds;
  std::printf("sequence_%dx%gs %.3f s played, %.3f s scheduled, ratio %.4f\n", steps, seconds,
              played, scheduled, played / scheduled);
  return 0;
}
