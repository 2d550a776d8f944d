#pragma once

#include <cstddef>
#include <vector>

#include "waveforms/laske.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// The sample tables and the preview recomputation written the plain way, one long double
// expression per entry, as the first version of the program had them. Tests hold the faster
// code in src/waveforms to these, entry for entry.
namespace plain {

// What WaveformTables::sine_count writes into entries 0..32000.
void sineCount(WaveformTables& tables);
// What WaveformTables::sweep_count writes into all entries.
void sweepCount(WaveformTables& tables, double startFrequency, double stopFrequency);
// The frequency f of every chirp entry, summed as sweepCount() sums it.
std::vector<long double> chirpFrequencies(double startFrequency, double stopFrequency);
// 32766 * sinl(i * 2 pi * f / 32767), the value chirp entry i rounds.
long double scaledChirpSine(std::size_t i, long double f);
// laske() with the tables above and one long double expression per preview entry.
void laske(WaveformTables& tables, const GeneratorState& state, const LaskeHooks& hooks);

}  // namespace plain

}  // namespace fgx01
