#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "generator/front_panel_actions.h"
#include "generator/output_limits.h"
#include "generator/waveform_kind.h"
#include "scpi_protocol/scpi_limits.h"
#include "scpi_protocol/scpi_parser.h"
#include "scpi_protocol/scpi_status.h"

class TForm1;

namespace fgx01 {

class PresetStore;
class UserDialogs;

// Runs SCPI commands on the front panel exactly as if its controls had been used: every setting
// goes through the panel's own actions and takes effect at once through the apply step, and the
// panel shows it. One per program, shared by the connections; each connection brings its own
// error queue and status. Nothing it starts opens a box: what a box would say goes to the queue.
class ScpiInstrument {
 public:
  // Loads a library waveform file into the tables, its boxes going to boxes; false when it does
  // not open.
  using LibraryLoader = std::function<bool(const QString& fileName, UserDialogs& boxes)>;
  // The serial number field of *IDN?, asked at each query: the generator may be plugged in
  // after the start.
  using SerialNumber = std::function<std::string()>;

  ScpiInstrument(TForm1& panel, LibraryLoader loadLibrary, PresetStore& presets,
                 SerialNumber serialNumber);
  ~ScpiInstrument();
  ScpiInstrument(const ScpiInstrument&) = delete;
  ScpiInstrument& operator=(const ScpiInstrument&) = delete;

  // Runs one unit; the reply of a query, nothing for a setting. Errors go to status.
  std::optional<std::string> run(const scpi::Unit& unit, scpi::Status& status);
  // A connection ends: nothing more is told to its status.
  void connectionClosed(const scpi::Status& status);
  // The program closes: from here on every unit does nothing and answers nothing.
  void stop() { stopped_ = true; }

 private:
  class SequenceBoxes;

  struct Levels {
    double amplitude;
    double offset;
  };
  using Bounds = scpi::Bounds;

  void rememberPanelFunction();
  void updateOperationCondition(scpi::Status& status) const;
  bool inSweepMode() const;
  bool outputOn() const;
  double frequencyHertz() const;
  double offsetVolts() const;
  double frequencyLimit() const;
  Bounds frequencyBounds() const;
  Bounds highBounds() const;
  Bounds lowBounds() const;

  void setFrequency(double hertz);
  void setLevels(const Levels& levels);
  void switchOn(WaveformKind function);
  bool switchOnAllowed(WaveformKind function, scpi::Status& status) const;
  void hardwareCheck(scpi::Status& status) const;

  std::optional<std::string> runCommon(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runLevels(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runFunction(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runSweep(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runApply(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runSequence(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runStatus(const scpi::Unit& unit, scpi::Status& status);
  std::optional<std::string> runFixed(const scpi::Unit& unit, scpi::Status& status);
  void reset();

  // The output limits and what they do to the levels (scpi_instrument_limits.cpp).
  std::optional<std::string> runOutputLimits(const scpi::Unit& unit, scpi::Status& status);
  // Takes new limits, or queues -221 with the reason they were refused.
  void changeLimits(const OutputLimits& limits, scpi::Status& status);
  bool strict() const;
  // A level's number: as limitedValue() takes it, or under strict limits as strictValue() does.
  std::optional<double> levelValue(const scpi::Value& value, const Bounds& bounds,
                                   scpi::Status& status) const;
  // Under strict limits, false with -222 queued for levels that a limit would cut.
  bool levelsAllowed(const Levels& levels, scpi::Status& status) const;
  // How many settings the limits have cut so far: taken before a level change, so that
  // reportCut() learns whether they acted on it.
  std::uint64_t cutsSoFar() const;
  // -222 naming the limit when the change cut a setting.
  void reportCut(std::uint64_t cutsBefore, scpi::Status& status) const;
  void save(int slot, scpi::Status& status);
  void recall(int slot, scpi::Status& status);
  bool loadLibrary(const QString& fileName, scpi::Status& status);
  using SweepField = FrontPanelActions::SweepField;
  void setSweepField(SweepField field, double value);
  std::optional<double> sweepField(SweepField field) const;
  void setSweepSpan(double start, double stop);
  void runSequenceReportingTo(scpi::Status& status);

  TForm1& panel_;
  bool stopped_ = false;
  LibraryLoader loadLibrary_;
  PresetStore& presets_;
  SerialNumber serialNumber_;
  // The waveform OUTPut ON selects: the last one shown or chosen, sine at start and after *RST;
  // the sweep after *RCL of a preset saved while sweeping.
  WaveformKind function_ = WaveformKind::Sine;
  QString libraryFile_;
  bool libraryLoaded_ = false;
  // The boxes of the last sequence started here, shared with the sequence window while it runs.
  std::shared_ptr<SequenceBoxes> sequenceBoxes_;
};

}  // namespace fgx01
