#pragma once

#include <rpc/rpc.h>

namespace fgx01 {

// Answers the calls waiting on one connection of the core channel, as TI-RPC's svc_getreq_common
// does, but for this program alone and without destroying the connection: false when the
// connection died, for the caller to close its links and destroy it.
bool answerCalls(SVCXPRT* connection);

}  // namespace fgx01
