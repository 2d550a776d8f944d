#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "generator/waveform_kind.h"

namespace fgx01 {

// The texts painted into the front panel's readouts and put into its edit boxes when a readout
// is clicked. Readouts always print "."; trailing spaces cover the rest of a longer previous
// text, since a readout is painted over, never cleared.

// The frequency setting with the range's readout decimals, directly followed by the range's unit
// text: 12.5 with 3 decimals and " kHz       " gives "12.500 kHz       ".
std::string frequencyReadoutText(long double frequencySetting, int readoutDecimals,
                                 std::string_view unitText);

// Volts peak-to-peak with 2 decimals and two spaces: "5.00  ".
std::string amplitudeReadoutText(long double amplitude);

// amplitude / 2 / sqrt(2), the RMS value of a sine of that peak-to-peak amplitude.
long double rmsVolts(long double amplitude);

// rmsVolts with 2 decimals and no trailing spaces, for both the RMS readout and its editor:
// "1.77" for 5 Vpp.
std::string rmsReadoutText(long double amplitude);

// (code - 127) x 2.5 / 127; code 255 gives 2.5197 V, code 0 exactly -2.5 V.
long double offsetVolts(std::uint8_t offsetCode);

// offsetVolts with 2 decimals and two spaces, shown as 2.5 V at most so that code 255 reads
// "2.50  " like code 254.
std::string offsetReadoutText(std::uint8_t offsetCode);

// The label of the frequency readout in sweep mode, 17 characters, by the sweep's base waveform
// (Sine, Square or Triangle; any other kind gets the sine label, the base's start value).
std::string sweepReadoutText(WaveformKind sweepBaseWaveform);

// The label when the remote-control interface starts a sweep; it names no waveform.
std::string remoteSweepReadoutText();

// The frequency editor's text: the setting rounded to 4 decimals in the general format with the
// system's decimal separator: 123.456789 gives "123.4568", 1000 gives "1000".
std::string frequencyEntryText(long double frequencySetting, char decimalSeparator);

// The amplitude editor's text: 2 decimals, no spaces ("5.00").
std::string amplitudeEntryText(long double amplitude);

// The offset editor's text: offsetVolts with 2 decimals, not limited, so code 255 shows "2.52".
std::string offsetEntryText(std::uint8_t offsetCode);

// The offset code for typed volts: volts limited to -2.5..2.5, then nearest(127 x v / 2.5) + 127,
// 0..254.
std::uint8_t offsetCodeFromVolts(long double volts);

}  // namespace fgx01
