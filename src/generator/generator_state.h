#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "generator/generator_limits.h"
#include "generator/waveform_kind.h"

namespace fgx01 {

// The three calibration trims of the output stage, Fine Tune positions 0..10. A trim t scales by
// t / 100 + 0.9.
struct CalibrationTrims {
  std::int32_t Offset = 5;
  std::int32_t Gain_1 = 5;
  std::int32_t Gain_2 = 5;
};

// Payload bytes 3..8 of the level packet as last computed: calibrated offset byte, amplitude
// byte, 0, sweep running, output enabled, waveform code.
using LevelImage = std::array<std::uint8_t, 6>;

// The one record of the generator's settings, owned by the engine. The members start at the
// values the engine sets when it is created. The device-open flag is the link's own
// (HidLink::deviceOpen); it is not repeated here.
struct GeneratorState {
  WaveformKind waveformKind = WaveformKind::None;
  // The basic waveform chosen last with Sine, Sqr or Tri; the shape of a sweep.
  WaveformKind sweepBaseWaveform = WaveformKind::Sine;

  std::int32_t rangeCode = 5;
  double rangeMinimum = 100;
  double rangeMaximum = 1000;
  std::string unitText = " Hz       ";
  std::int32_t readoutDecimals = 2;

  // In the unit of the selected range (mHz, Hz or kHz).
  double frequencySetting = 1000;
  // Volts peak-to-peak; kAmplitudeFullScaleVolts is full scale.
  double amplitudeSetting = 5;
  // kOffsetCodeZeroVolts is 0 V; volts = (code - 127) * 2.5 / 127.
  std::uint8_t offsetCode = kOffsetCodeZeroVolts;

  // Hertz and seconds, independent of the range; 0 until the sweep fields are first read.
  double sweepStartFrequency = 0;
  double sweepStopFrequency = 0;
  double sweepTime = 0;
  bool logarithmicSweep = false;

  bool sweepRunning = false;
  bool outputOff = true;
  bool levelChanged = false;
  // A change of waveform, range, frequency or sweep waits for the apply step. It always takes
  // the frequency packet along, so a pending level change can never hold it back.
  bool frequencyChanged = false;
  bool sliderFollow = true;

  LevelImage levelImage{};
  CalibrationTrims trims;

  bool demoMode = false;
};

inline std::uint32_t waveformCode(WaveformKind kind) {
  return static_cast<std::uint32_t>(kind);
}

}  // namespace fgx01
