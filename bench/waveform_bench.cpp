#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>

#include "panel/preview_curve.h"
#include "waveforms/laske.h"

namespace {

GeneratorState benchState(WaveformKind kind) {
  GeneratorState state;
  state.waveformKind = kind;
  state.amplitudeSetting = 7.5;
  state.outputOff = false;
  state.sweepStartFrequency = 1000;
  state.sweepStopFrequency = 10000;
  return state;
}

void BM_LaskeSine(benchmark::State& run) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sine);
  for (auto _ : run) {
    laske(tables, state, {});
    benchmark::DoNotOptimize(tables.PreviewTable().data());
  }
}
BENCHMARK(BM_LaskeSine)->Unit(benchmark::kMicrosecond);

// Chirp, preview of the chirp, the preview drawing, then the sine and its preview.
void BM_LaskeSweep(benchmark::State& run) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sweep);
  QImage image;
  LaskeHooks hooks;
  hooks.Curve = [&] { Curve(image, tables, state); };
  for (auto _ : run) {
    laske(tables, state, hooks);
    benchmark::DoNotOptimize(tables.PreviewTable().data());
  }
}
BENCHMARK(BM_LaskeSweep)->Unit(benchmark::kMicrosecond);

void BM_CurveSine(benchmark::State& run) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sine);
  laske(tables, state, {});
  QImage image;
  for (auto _ : run) {
    Curve(image, tables, state);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CurveSine)->Unit(benchmark::kMicrosecond);

void BM_CurveSweep(benchmark::State& run) {
  WaveformTables tables;
  const GeneratorState state = benchState(WaveformKind::Sweep);
  // The preview drawn is the chirp's, which the second pass of laske overwrites.
  auto chirpPreview = std::make_unique<PreviewEntries>();
  LaskeHooks hooks;
  hooks.Curve = [&] { *chirpPreview = tables.PreviewTable(); };
  laske(tables, state, hooks);
  tables.PreviewTable() = *chirpPreview;
  QImage image;
  for (auto _ : run) {
    Curve(image, tables, state);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CurveSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
