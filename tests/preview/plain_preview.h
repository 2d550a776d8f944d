#pragma once

#include <QImage>
#include <QPoint>
#include <vector>

#include "generator/generator_state.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// The preview drawing written the plain way, as the first version of the program had it: the
// grid and the whole polyline drawn with one painter, one table read after another. Tests hold
// the faster drawing in src/panel to it, pixel for pixel.
namespace plain {

std::vector<QPoint> previewPolyline(const WaveformTables& tables, const GeneratorState& state);
void Curve(QImage& Image6, const WaveformTables& tables, const GeneratorState& state);

}  // namespace plain

}  // namespace fgx01
