#pragma once

#include <optional>
#include <string>

#include "device/hid_bus.h"
#include "remote/generator_claims.h"

namespace fgx01 {

// Which generators this program may take: the one --device names (any, without it), and only
// when no other program of this user holds it. Taking one claims it for the rest of the run.
// Without claims (the blocks are in memory, so no other program can be told) only --device
// decides; so it does when a claim file cannot be written (a full folder), which is reported:
// the generator is not kept from its user for a file that only tells other programs.
// Handed to the link as its chooser.
class GeneratorChooser {
 public:
  GeneratorChooser(std::string wanted, GeneratorClaims* claims);

  bool operator()(const HidInterfaceInfo& info);

  // The last generator that --device allowed and another program holds.
  struct Refusal {
    HidInterfaceInfo generator;
    ClaimHolder holder;
  };
  const std::optional<Refusal>& lastRefusal() const { return lastRefusal_; }

 private:
  std::string wanted_;
  GeneratorClaims* claims_;
  std::optional<Refusal> lastRefusal_;
};

// What the user is told when the generator the program would take is held: names it (serial, or
// path without one) and the holder.
std::string refusalText(const GeneratorChooser::Refusal& refusal);

}  // namespace fgx01
