#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <vector>

#include "generator/generator_state.h"
#include "waveforms/waveform_tables.h"

namespace fgx01 {

// The preview picture Image6: 10 x 8 divisions of 16 pixels, 10 V over the full height.
inline constexpr int kPreviewWidth = 160;
inline constexpr int kPreviewHeight = 128;

// Vertical gain of the preview entries: 2 / (128 >> scaleCode), 2 for the code laske() sets.
long double previewGain(std::int32_t scaleCode);

// Row of a preview entry v at gain g and offset code o. Y_sine and Y_level draw larger entries
// higher (they differ by one unit in the zero line), Y_inverted draws them lower.
int Y_sine(long double v, long double g, std::uint8_t offsetCode);
int Y_level(long double v, long double g, std::uint8_t offsetCode);
int Y_inverted(long double v, long double g, std::uint8_t offsetCode);

// The blue polyline for the current tables and state; empty while the output is off or nothing
// is selected.
std::vector<QPoint> previewPolyline(const WaveformTables& tables, const GeneratorState& state);

// Redraws Image6 from scratch: white, grey grid and frame, black centre line, then the blue
// curve unless the output is off. The picture has the pixels of the device pixel ratio and the
// preview's size in logical pixels; at 1x it is the preview's own pixels.
void Curve(QImage& Image6, const WaveformTables& tables, const GeneratorState& state,
           qreal devicePixelRatio = 1);

// The same from a polyline that previewPolyline gave.
void drawPreview(QImage& Image6, const std::vector<QPoint>& curve, qreal devicePixelRatio);

}  // namespace fgx01
