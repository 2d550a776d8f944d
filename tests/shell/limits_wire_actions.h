#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "generator/output_limits.h"
#include "limits_wire_bench.h"
#include "support/panel_controls.h"

class QLineEdit;
class QSlider;
class QWidget;

namespace fgx01 {

// Draws actions from a seed and performs them on the bench, over every way a level setting comes
// in: the panel's sliders and entries, Fine Tune, the Presets menu, Wave Sequence, a library
// waveform, the "FGX200Data" block, the mailbox and SCPI; between them the limits are switched
// on, changed and off.
class LimitsDriver {
 public:
  LimitsDriver(LimitsBench& bench, std::uint64_t seed);

  // Performs one action and says what it was.
  std::string step();
  std::uint32_t below(std::uint32_t n);

 private:
  std::optional<std::string> moveSlider(QSlider* slider, const char* name);
  std::optional<std::string> typeInto(QWidget* readout, QLineEdit* editor, bool clickEditor,
                                      const std::string& text, const char* name);
  std::optional<std::string> clickWaveform();
  std::optional<std::string> clickRange();
  std::string fineTune();
  std::string recallFromMenu();
  std::string recallFromMailbox();
  std::string runSequence();
  std::string remoteLibrary();
  std::string remoteCommand();
  std::string scpiCommand();
  std::string switchLimitsOn();
  std::string switchLimitsOff();

  std::string savePreset(int slot);
  bool reachable(QWidget* widget);
  std::string cents(int low, int high);
  std::int32_t millihertz();

  LimitsBench& bench_;
  TForm1& w_;
  const PanelControls controls_;
  std::mt19937_64 random_;
};

}  // namespace fgx01
