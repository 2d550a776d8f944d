#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>

#include "device/hid_link.h"
#include "engine/front_panel_controls.h"
#include "generator/frequency_range.h"
#include "generator/generator_commands.h"
#include "generator/generator_state.h"
#include "generator/sweep_mode_switch.h"
#include "waveforms/waveform_tables.h"

class QLineEdit;

namespace fgx01 {

// The separator the system writes numbers with in the edit boxes. Only "," and "." can be read
// back, so any other separator falls back to ".".
char systemDecimalSeparator();

}  // namespace fgx01

// The generator engine: owns the generator state and the sample tables, turns every change made
// on the front panel (or by the sequence runner and remote control) into readouts, a preview and
// command packets. It has no window of its own; it works on the main window's controls.
class TForm1_fgen : public QObject {
  Q_OBJECT

 public:
  TForm1_fgen(const fgx01::FrontPanelControls& controls, fgx01::HidLink& link,
              QObject* parent = nullptr);

  fgx01::GeneratorState& state() { return state_; }
  const fgx01::GeneratorState& state() const { return state_; }
  fgx01::WaveformTables& tables() { return tables_; }
  fgx01::GeneratorCommands& commands() { return commands_; }
  const fgx01::FrontPanelControls& controls() const { return c_; }
  // The one-shot deferred apply, 1000 ms after the last slider movement.
  QTimer& Timer8() { return timer8_; }

  void setSweepToggle(fgx01::SweepModeSwitch* toggle) { sweepToggle_ = toggle; }

  void FormCreate();
  // A generator has just been opened: it gets what the panel shows, through the apply step, the
  // frequency packet then the level packet, the output on or off as the panel has it. A pending
  // deferred apply is taken along.
  void sendPanelState();
  // Program exit: the close command. The current folder is left as it is: relative names given
  // at the start are taken against it.
  void FormClose();

  // The apply step.
  void Timer8Timer();
  // The limits just changed: the apply step runs at once, so a level packet goes out now and an
  // output beyond the new limits is brought inside them.
  void applyLimits();
  void timer66();
  void timer77();
  void timer99();
  void asetus();
  void laske();
  void Curve();
  void Disable();

  // Ranges "1M", "100k", "10k", "100Hz", "10Hz", "0.5Hz", "0.05Hz", "1kHz".
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton6Click();
  void SpeedButton7Click();
  void SpeedButton8Click();
  void SpeedButton9Click();

  // Waveform buttons Sine, Sqr, Tri, and Sweep.
  void SpeedButton10Click();
  void SpeedButton11Click();
  void SpeedButton12Click();
  void SpeedButton1Click();

  // Slider handlers: frequency, offset, amplitude.
  void TrackBar1Change();
  void TrackBar2Change();
  void TrackBar3Change();

  void set_fg(double frequency, double offset, double amplitude);
  // Takes the row of a range (unit, limits, decimals) without touching the frequency setting or
  // applying: for callers that set a frequency in the new unit next.
  void takeRange(int rangeCode);

  // The square wave's limit: the "100k" range at its top, 100 kHz, with the frequency slider at
  // its top. Nothing is applied; the caller applies the square afterwards, so no square above
  // 100 kHz is ever sent.
  void moveToSquareLimit();

  // Numeric entry: readout clicks open an editor, Enter commits it.
  void Image5Click();
  void Image8Click();
  void Image1Click();
  void Image7Click();
  void Edit1KeyDown(int key);
  void Edit6KeyDown(int key);
  void Edit8KeyDown(int key);
  void Edit5KeyDown(int key);
  void Edit3KeyDown(int key);
  void Edit4KeyDown(int key);
  void Edit9KeyDown(int key);
  void read_edit34();
  // Escape, or the focus leaving an open readout entry: the entry closes, the readout shows what
  // it showed before and nothing is stored or sent. A closed entry is left alone.
  void cancelEntry(QLineEdit* entry);

  // Readouts.
  void paintFrequencyReadout();
  void paintAmplitudeReadout();
  void paintRmsReadout();
  void paintOffsetReadout();
  void paintSweepText(const QString& text);

 signals:
  // Why the readout entry just closed was refused or limited, for the status bar; an empty text
  // when it was taken as typed, cancelled or opened, so that an old notice does not stay.
  void entryNotice(const QString& text);
  // A limit cut the setting the generator now holds, which the panel shows; the text says what
  // and why.
  void limitCut(const QString& text);
  // The generator holds a setting no limit cut again (a new setting inside them, or the limits
  // off).
  void limitCleared();

 private:
  void closeFrequencyEntry();
  std::string amplitudeVppText() const;
  // The link's device-open flag; when it is clear, notes that the panel's change was held back.
  bool deviceOpen();
  void selectRange(int rangeCode);
  void takeRangeRow(const fgx01::FrequencyRange& range);
  void selectBasicWaveform(QAbstractButton* button, fgx01::WaveformKind kind);
  void moveSliderKeepingValue(QSlider* slider, int position, double& value);
  // Remote control and the sequence runner set values without the sliders: bring them along so
  // the panel shows the values the generator gets.
  void followSliders();
  // The limit listener: the sliders and readouts show the setting as the limits cut it.
  void showLimitCut(const fgx01::LimitedLevel& limited);
  void startDeferredApply();
  void prepareReadouts();
  void refreshRmsVisibility();
  static void processEvents();

  fgx01::FrontPanelControls c_;
  fgx01::HidLink& link_;
  fgx01::GeneratorState state_;
  fgx01::WaveformTables tables_;
  fgx01::GeneratorCommands commands_;
  QTimer timer8_;
  fgx01::SweepModeSwitch* sweepToggle_ = nullptr;
  // The setting a limit cut, while the generator holds it.
  std::optional<fgx01::LevelSetting> cutSetting_;
};
