#pragma once

#include <string>
#include <string_view>

namespace fgx01 {

// What the status bar says about a readout entry that was refused or limited. The typed number is
// quoted as it was typed; the values the panel keeps or takes are written as its readouts show
// them.

// A frequency outside the selected range, in the range's unit, with the range's limits in the
// edit boxes' number format: "5000 Hz is outside the 1 kHz range (100–1000 Hz)".
std::string frequencyOutsideRangeMessage(std::string_view typed, int rangeCode,
                                         char decimalSeparator);

// A text that is no number, and what the panel keeps: "\"abc\" is not a number: the frequency
// stays 1000.00 Hz".
std::string notANumberMessage(std::string_view typed, std::string_view quantity,
                              std::string_view kept);

// An amplitude outside 0.2..10 Vpp, and the amplitude taken instead: "25 Vpp is outside 0.2–10
// Vpp: set to 10.00 Vpp".
std::string amplitudeLimitedMessage(std::string_view typed, long double amplitude);

// An RMS value whose peak-to-peak amplitude lies outside 0.2..10 Vpp: "5 V RMS is 14.14 Vpp,
// outside 0.2–10 Vpp: set to 10.00 Vpp".
std::string rmsLimitedMessage(std::string_view typed, long double unlimited, long double amplitude);

// An offset outside -2.5..2.5 V: "3 V is outside -2.5 to +2.5 V: set to 2.50 V".
std::string offsetLimitedMessage(std::string_view typed, long double volts);

}  // namespace fgx01
