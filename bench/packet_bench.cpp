/*
 * Times how the frequency and the level packet are built from a generator state. Both benchmarks
 * fill one state before the loop and repeat only the computation.
 */
#include <benchmark/benchmark.h>

#include "generator/frequency_programming.h"
#include "generator/generator_packets.h"
#include "generator/level_calibration.h"

namespace fgx01 {

namespace {

void BM_FrequencyPacket(benchmark::State& run) {
  GeneratorState state;
  state.waveformKind = WaveformKind::Sweep;
  state.sweepStartFrequency = 1000;
  state.sweepStopFrequency = 10000;
  state.sweepTime = 10;
  state.logarithmicSweep = true;
  for (auto _ : run) {
    // DoNotOptimize makes the compiler treat state as changed, so the packet is computed anew in
    // each pass rather than once before the loop.
    benchmark::DoNotOptimize(state);
    FrequencyPacket packet = buildFrequencyPacket(computeFrequencyProgram(state));
    benchmark::DoNotOptimize(packet);
  }
}
BENCHMARK(BM_FrequencyPacket);

void BM_LevelPacket(benchmark::State& run) {
  GeneratorState state;
  state.waveformKind = WaveformKind::Sine;
  state.rangeCode = 8;
  state.frequencySetting = 700;
  state.amplitudeSetting = 1;
  state.offsetCode = 200;
  for (auto _ : run) {
    benchmark::DoNotOptimize(state);
    computeLevelImage(state);
    LevelPacket packet = buildLevelPacket(state.levelImage);
    benchmark::DoNotOptimize(packet);
  }
}
BENCHMARK(BM_LevelPacket);

}  // namespace

}  // namespace fgx01
