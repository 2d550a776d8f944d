#include "shell/connection_status.h"

#include "device/generator_listing.h"

namespace fgx01 {

ConnectionStatus connectionStatus(const HidLink& link) {
  const std::string& path = link.devicePath();
  switch (link.state()) {
    case LinkState::NotSearched:
      return {"Looking for the FGX01", "The USB bus is searched a moment after the start."};
    case LinkState::Connected: {
      std::string detail = "Connected at " + path + ".";
      if (link.failedWrites() == 1) detail += " 1 write failed; the generator is still listed.";
      if (link.failedWrites() > 1) {
        detail += " " + std::to_string(link.failedWrites()) +
                  " writes failed; the generator is still listed.";
      }
      return {"FGX01 connected", detail};
    }
    case LinkState::NoGenerator:
      return {"No generator (demonstration)",
              "No FGX01 was found. The panel works without one; plug the generator in and it gets "
              "the panel's settings."};
    case LinkState::NoAccess:
      return {"FGX01 found, no access", path + " cannot be opened: " + link.lastOpenResult().error +
                                            ". " + kUdevAccessAdvice};
    case LinkState::Disconnected:
      return {"FGX01 disconnected", "The generator at " + path +
                                        " was pulled out. Plug it in again and it gets the "
                                        "panel's settings."};
  }
  return {};
}

}  // namespace fgx01
