#pragma once

#include "device/hid_link.h"
#include "engine/generator_state.h"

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
  // Computes and sends the frequency packet.
  void Button2Click();
  // Recomputes the level image from the state and trims, then sends it through Button1Click.
  void asetus();
  // Tells the generator the program is closing. It is the last thing the generator gets.
  void sendCloseCommand();
  bool closed() const { return closed_; }

 private:
  GeneratorState& state_;
  HidLink& link_;
  bool closed_ = false;
};
