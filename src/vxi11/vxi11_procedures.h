#pragma once

#include "vxi11/vxi11_links.h"

namespace fgx01 {

// The core channel's procedures (rpcgen's dispatcher calls them by name) answer for the links of
// the thread that runs them: a serving thread names its links here before it answers any call,
// and nullptr when it is done.
void serveLinksOnThisThread(Vxi11Links* links);

}  // namespace fgx01
