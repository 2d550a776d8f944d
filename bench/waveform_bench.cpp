/*
 * Times the table computation laske and the preview drawing Curve, for a sine, a narrow sweep and
 * a wide sweep. The sweep benchmarks of laske draw through its hook, so their time includes Curve.
 * The curve benchmarks fill the tables once before the loop and time the drawing alone. Each
 * registration adds a "min" statistic, which fastest computes over the repetitions.
 */
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <memory>
#include <vector>

#include "preview/preview_curve.h"
#include "waveforms/laske.h"

namespace fgx01 {

namespace {

// The fastest of the repetitions, the one least disturbed by other work on a shared machine.
double fastest(const std::vector<double>& times) {
  // times must hold at least one value: for an empty vector min_element returns end(), which must
  // not be dereferenced.
  return *std::min_element(times.begin(), times.end());
}

GeneratorState benchState(WaveformKind kind, double start = 1000, double stop = 10000) {
  GeneratorState state;
  state.waveformKind = kind;
  state.amplitudeSetting = 7.5;
  state.outputOff = false;
  state.sweepStartFrequency = start;
  state.sweepStopFrequency = stop;
  return state;
}

void BM_LaskeSine(benchmark::State& run) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sine);
  for (auto _ : run) {
    // With empty hooks nothing is drawn here, so the sine figure covers the tables alone, unlike
    // the sweep figures.
    laske(tables, state, {});
    benchmark::DoNotOptimize(tables.PreviewTable().data());
  }
}
BENCHMARK(BM_LaskeSine)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Chirp, preview of the chirp, the preview drawing, then the sine and its preview.
void laskeSweep(benchmark::State& run, double start, double stop) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sweep, start, stop);
  QImage image;
  LaskeHooks hooks;
  // The lambda holds references to image, tables and state, so all three must outlive the laske
  // calls that run it.
  hooks.Curve = [&] { Curve(image, tables, state); };
  for (auto _ : run) {
    laske(tables, state, hooks);
    benchmark::DoNotOptimize(tables.PreviewTable().data());
  }
}

void BM_LaskeSweep(benchmark::State& run) {
  laskeSweep(run, 1000, 10000);
}
BENCHMARK(BM_LaskeSweep)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Six decades: nearly every column of the preview crosses the centre.
void BM_LaskeSweepWide(benchmark::State& run) {
  laskeSweep(run, 1, 1000000);
}
BENCHMARK(BM_LaskeSweepWide)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_CurveSine(benchmark::State& run) {
  WaveformTables tables;
  tables.sine_count();
  const GeneratorState state = benchState(WaveformKind::Sine);
  // Curve draws from the tables, so laske has to fill them before the loop starts.
  laske(tables, state, {});
  QImage image;
  for (auto _ : run) {
    Curve(image, tables, state);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CurveSine)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void curveSweep(benchmark::State& run, double start, double stop) {
  WaveformTables tables;
  const GeneratorState state = benchState(WaveformKind::Sweep, start, stop);
  // The preview drawn is the chirp's, which the second pass of laske overwrites.
  auto chirpPreview = std::make_unique<PreviewEntries>();
  LaskeHooks hooks;
  // Runs inside laske while the table still holds the chirp, and copies the entries so that the
  // later pass cannot alter them.
  hooks.Curve = [&] { *chirpPreview = tables.PreviewTable(); };
  laske(tables, state, hooks);
  // Curve reads tables, not the copy, so the chirp has to be put back before the loop.
  tables.PreviewTable() = *chirpPreview;
  QImage image;
  for (auto _ : run) {
    Curve(image, tables, state);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_CurveSweep(benchmark::State& run) {
  curveSweep(run, 1000, 10000);
}
BENCHMARK(BM_CurveSweep)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_CurveSweepWide(benchmark::State& run) {
  curveSweep(run, 1, 1000000);
}
BENCHMARK(BM_CurveSweepWide)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace

}  // namespace fgx01
