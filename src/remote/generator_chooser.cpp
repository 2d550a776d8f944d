/*
 * Answers, for one generator at a time, whether this program may drive it: first by the wanted
 * name, then by claiming it.
 */
#include "remote/generator_chooser.h"

#include <utility>

#include "core/diagnostics.h"
#include "device/generator_choice.h"

namespace fgx01 {

GeneratorChooser::GeneratorChooser(std::string wanted, GeneratorClaims* claims)
    : wanted_(std::move(wanted)), claims_(claims) {}

bool GeneratorChooser::operator()(const HidInterfaceInfo& info) {
  if (!wanted_.empty() && !namesGenerator(info, wanted_)) return false;
  if (claims_ == nullptr) return true;
  const Result<void, ClaimRefusal> taken = claims_->take(info);
  if (taken) return true;
  // No holder means the claim itself failed, not that another program has the generator, so it is
  // reported and the generator still accepted.
  if (!taken.failure().holder) {
    reportFailure(DiagnosticArea::Remote,
                  "the FGX01 " + generatorName(info) + " is taken without a claim: " +
                      taken.reason() + "; other fgx01 programs cannot see that this one drives it");
    return true;
  }
  // Set only for a held generator; a name that does not match returns earlier, and a later success
  // does not clear it.
  lastRefusal_ = Refusal{info, *taken.failure().holder};
  return false;
}

std::string refusalText(const GeneratorChooser::Refusal& refusal) {
  return "the FGX01 " + generatorName(refusal.generator) + " is in use by another fgx01 (process " +
         std::to_string(refusal.holder.pid) +
         "); end that one first, or choose another with --device";
}

}  // namespace fgx01
