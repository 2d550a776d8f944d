#include "remote/generator_chooser.h"

#include <utility>

#include "device/generator_choice.h"

namespace fgx01 {

GeneratorChooser::GeneratorChooser(std::string wanted, GeneratorClaims* claims)
    : wanted_(std::move(wanted)), claims_(claims) {}

bool GeneratorChooser::operator()(const HidInterfaceInfo& info) {
  if (!wanted_.empty() && !namesGenerator(info, wanted_)) return false;
  if (claims_ == nullptr) return true;
  const Result<void, ClaimRefusal> taken = claims_->take(info);
  if (taken) return true;
  lastRefusal_ = Refusal{info, taken.failure()};
  return false;
}

std::string refusalText(const GeneratorChooser::Refusal& refusal) {
  const std::string name = generatorName(refusal.generator);
  if (refusal.why.holder) {
    return "the FGX01 " + name + " is in use by another fgx01 (process " +
           std::to_string(refusal.why.holder->pid) +
           "); end that one first, or choose another with --device";
  }
  return "the FGX01 " + name + " cannot be reserved for this program: " + refusal.why.reason;
}

}  // namespace fgx01
