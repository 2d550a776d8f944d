/*
 * Turns the present state of a HidLink into the short text and the longer detail shown to the
 * user. Both are built afresh from the link on each call and nothing is kept, so a caller must ask
 * again after the link changes.
 */
#include "shell/connection_status.h"

#include "device/generator_choice.h"
#include "device/generator_listing.h"

namespace fgx01 {

namespace {

// The device node, with the serial number when the generator has one.
std::string whereAndWhich(const HidLink& link) {
  const std::string& serial = link.deviceSerial();
  return link.devicePath() + (serial.empty() ? "" : " (serial number " + serial + ")");
}

}  // namespace

std::string linkedGeneratorName(const HidLink& link) {
  return generatorName({.path = link.devicePath(), .serialNumber = link.deviceSerial()});
}

ConnectionStatus connectionStatus(const HidLink& link, bool nameGenerator) {
  const std::string where = whereAndWhich(link);
  // Inside this function the local hides the namespace of the same name.
  const std::string fgx01 = nameGenerator ? "FGX01 " + linkedGeneratorName(link) : "FGX01";
  switch (link.state()) {
    case LinkState::NotSearched:
      return {"Looking for the FGX01", "The USB bus is searched a moment after the start."};
    case LinkState::Connected: {
      std::string detail = "Connected at " + where + ".";
      // One failure gets the singular, none adds nothing, and 3 gives "3 writes failed". The
      // leading space separates the sentence from the one before.
      if (link.failedWrites() == 1) detail += " 1 write failed; the generator is still listed.";
      if (link.failedWrites() > 1) {
        detail += " " + std::to_string(link.failedWrites()) +
                  " writes failed; the generator is still listed.";
      }
      return {fgx01 + " connected", detail};
    }
    case LinkState::NoGenerator:
      return {"No generator (demonstration)",
              "No FGX01 was found. The panel works without one; plug the generator in and it gets "
              "the panel's settings."};
    case LinkState::NoAccess:
      return {
          fgx01 + " found, no access",
          where + " cannot be opened: " + link.lastOpenResult().error + ". " + kUdevAccessAdvice};
    case LinkState::Disconnected:
      return {fgx01 + " disconnected", "The generator at " + where +
                                           " was pulled out. Plug it in again and it gets the "
                                           "panel's settings."};
  }
  // Reached only by a state outside the cases above, and gives two empty texts. Without a default
  // label, compilers can warn when a new LinkState is not handled.
  return {};
}

}  // namespace fgx01
