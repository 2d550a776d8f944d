#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fgx01 {

// 32768 entries in both tables. Sine, ramp and library data use entries 0..32000 (one period is
// 0..31999, entry 32000 repeats the start of the next); the sweep chirp uses all of them.
inline constexpr std::size_t kTableEntries = 32768;
inline constexpr std::size_t kPeriodEntries = 32000;
// Full scale of SourceTable; deliberately not 32767.
inline constexpr std::int16_t kSourceFullScale = 32766;

using SourceSamples = std::array<std::int16_t, kTableEntries>;
using PreviewEntries = std::array<std::int32_t, kTableEntries>;

// The engine's sample tables and the values the preview reads beside them. Both tables are
// allocated once here and never move, so references handed out stay valid for the whole run.
// Everything starts at zero; the engine fills the sine in with sine_count() at start-up.
class WaveformTables {
 public:
  WaveformTables();
  WaveformTables(const WaveformTables&) = delete;
  WaveformTables& operator=(const WaveformTables&) = delete;

  SourceSamples& SourceTable() { return *source_; }
  const SourceSamples& SourceTable() const { return *source_; }
  PreviewEntries& PreviewTable() { return *preview_; }
  const PreviewEntries& PreviewTable() const { return *preview_; }

  // Entries 0..32000: nearest(sin(2 pi i / 32000) * 32766). Sets SineTableValid.
  void sine_count();
  // What the Sine and Triangle selections do: sine_count() unless the table already holds it.
  void ensureSine();
  // Entries 0..32000: the triangle ramp whose level SkewPercent shifts; its sign is the square
  // wave. Clears SineTableValid.
  void skew_count();
  // All 32768 entries: a chirp from the start to the stop frequency (hertz), the lower of the two
  // showing as 2 cycles over the table. Clears SineTableValid.
  void sweep_count(double startFrequency, double stopFrequency);

  // True while SourceTable holds exactly what sine_count() writes. Any other writer of
  // SourceTable (the library loader too) must clear it.
  bool SineTableValid = false;
  std::int32_t SkewPercent = 50;
  std::int32_t LastSkewPercent = 0;

  std::int32_t PreviewSamplesPerPeriod = 0;
  std::int32_t PreviewPeriodDivisor = 0;
  std::int32_t PreviewScaleCode = 0;
  std::int32_t PreviousPreviewScaleCode = 0;

 private:
  std::unique_ptr<SourceSamples> source_;
  std::unique_ptr<PreviewEntries> preview_;
};

// 32766 * sin(2 pi i f / 32767) as sweep_count() works it out in double for entry i at the
// frequency f the chirp has reached there; NaN where the long double expression is used instead.
// It stays within 1.4e-6 of the long double 32766 * sinl(i * 2 pi * f / 32767), which is what
// lets sweep_count() round it directly when it lies further than 2^-12 from a half.
double chirpEstimate(std::size_t i, long double f);

}  // namespace fgx01
