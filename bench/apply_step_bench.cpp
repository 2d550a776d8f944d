#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "app/front_panel_assembly.h"
#include "device/hid_link.h"
#include "shell/tform1.h"
#include "support/panel_controls.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"

using namespace fgx01;

namespace {

// From the click on the pressed "1kHz" button to the level packet written: the apply step with
// readouts, preview recomputation and drawing, frequency packet and level packet.
void BM_ApplyStepFromClickToLastReport(benchmark::State& run) {
  QtScratchFolder folder;
  RecordingDialogs dialogs;
  RecordingHidBus bus;
  bus.interfaces.push_back({"/dev/hidraw0", 0xfedc, 0x0e01});
  HidLink link(bus);
  const auto program =
      buildFrontPanel(link, {folder.path() + "/", folder.path() + "/settings"}).window;
  TForm1& window = *program;
  window.show();
  // The start-up ticks end with the probe, which opens the generator.
  while (window.Timer3.isActive()) window.Timer3Timer();
  const PanelControls controls(window);
  QTest::mouseClick(controls.GrSpeedButton11, Qt::LeftButton);
  for (auto _ : run) {
    bus.writes.clear();
    QTest::mouseClick(controls.GrSpeedButton6, Qt::LeftButton);
    if (bus.writes.size() != 2) {
      run.SkipWithError("expected a frequency and a level packet");
      break;
    }
  }
}
BENCHMARK(BM_ApplyStepFromClickToLastReport)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
