#pragma once

class QWidget;

namespace fgx01 {

// The front panel places its controls in pixels, so its text has a size in pixels too (9 points
// at 96 dpi): a large desktop font cannot push a caption past its control, and display scaling
// still enlarges text and controls together.
inline constexpr int kPanelTextPixels = 12;

// Gives every widget below root that has no pixel-size font of its own the panel's text size,
// keeping its family and weight. Each widget gets it itself: under an application style sheet a
// parent's font does not reach its children.
void setPanelTextSize(QWidget* root);

}  // namespace fgx01
