#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "device/hid_link.h"
#include "generator/generator_packets.h"
#include "generator/generator_state.h"
#include "generator/output_limits.h"

namespace fgx01 {

// Builds the command packets from the generator state and hands them to the link. Level and
// frequency packets go out only while demonstration mode is off and the device is open; the
// close command always goes out.
class GeneratorCommands {
 public:
  GeneratorCommands(GeneratorState& state, HidLink& link);

  // False also once the close command has gone out: the generator hears nothing after it.
  bool maySend() const;

  // Sends the level image, its flag bytes refreshed from the state first.
  void Button1Click();
  // Computes and sends the frequency packet. When the generator's output is a square and the new
  // frequency is above what a square may have (the next level packet changes the waveform, as
  // when a sweep takes over from the square), the output is switched off first, so that the
  // generator never holds a square above 100 kHz, not even between two packets.
  void Button2Click();
  // Recomputes the level image from the state and trims, then sends it through Button1Click.
  // Every level packet is made here, so the output limits are applied here, whichever way the
  // setting came in: a setting beyond them is cut in the state itself (the panel then shows what
  // the generator holds) and the limit listener is told.
  void asetus();

  const OutputLimits& limits() const { return limits_; }
  // New limits hold from the next level packet on; the caller sends one (asetus) so that an
  // output beyond them is brought inside at once.
  void setLimits(const OutputLimits& limits) { limits_ = limits; }
  // What the limits would make of a setting if it were sent now, for a way in that says so
  // before it changes anything (a refusal under strict limits, an error for a client).
  LimitedLevel previewLimits(const LevelSetting& wanted) const {
    return limitLevel(wanted, lastSetting_.value_or(wanted), limits_);
  }
  // How many level packets the limits have cut so far: a way in compares it before and after
  // its change to learn whether a limit acted.
  std::uint64_t limitCuts() const { return limitCuts_; }
  // The last cut the limits made (its cut is None before the first).
  const LimitedLevel& lastCut() const { return lastCut_; }
  // Told, before the packet goes out, each time a limit cut a setting.
  void setLimitListener(std::function<void(const LimitedLevel&)> listener) {
    limitListener_ = std::move(listener);
  }
  // Tells the generator the program is closing. It is the last thing the generator gets.
  void sendCloseCommand();
  bool closed() const { return closed_; }

  // A packet was due while nothing could be sent (no generator open yet, or demonstration): the
  // generator has not heard the panel's latest state. Cleared once the whole state is sent.
  bool heldBack() const { return heldBack_; }
  void noteHeldBack() {
    if (!closed_) heldBack_ = true;
  }
  void clearHeldBack() { heldBack_ = false; }

 private:
  GeneratorState& state_;
  HidLink& link_;
  bool closed_ = false;
  // The level packet the generator holds, as last written.
  LevelPacket lastLevel_{};
  bool levelWritten_ = false;
  bool heldBack_ = false;
  OutputLimits limits_;
  std::function<void(const LimitedLevel&)> limitListener_;
  std::uint64_t limitCuts_ = 0;
  LimitedLevel lastCut_;
  // The amplitude and offset of the last level image, after the limits.
  std::optional<LevelSetting> lastSetting_;
};

}  // namespace fgx01
