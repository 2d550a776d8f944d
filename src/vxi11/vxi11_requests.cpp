#include "vxi11/vxi11_requests.h"

#include <rpc/svc_auth.h>

#include "vxi11_core.h"

// rpcgen's dispatcher of the core channel's procedures (vxi11_core_dispatch.cpp).
void device_core_1(svc_req* request, SVCXPRT* transport);

namespace fgx01 {
namespace {

// Room for the decoded credentials of a call (AUTH_SYS: the machine name and the groups), the
// size TI-RPC gives them.
constexpr int kDecodedCredentialsSize = 400;

}  // namespace

bool answerCalls(SVCXPRT* connection) {
  xprt_stat state = XPRT_IDLE;
  do {
    char credentials[2 * MAX_AUTH_BYTES + kDecodedCredentialsSize];
    rpc_msg message{};
    message.rm_call.cb_cred.oa_base = credentials;
    message.rm_call.cb_verf.oa_base = credentials + MAX_AUTH_BYTES;
    svc_req request{};
    request.rq_clntcred = credentials + 2 * MAX_AUTH_BYTES;
    if (SVC_RECV(connection, &message)) {
      request.rq_xprt = connection;
      request.rq_prog = message.rm_call.cb_prog;
      request.rq_vers = message.rm_call.cb_vers;
      request.rq_proc = message.rm_call.cb_proc;
      request.rq_cred = message.rm_call.cb_cred;
      if (const auth_stat why = _authenticate(&request, &message); why != AUTH_OK) {
        svcerr_auth(connection, why);
      } else if (request.rq_prog != DEVICE_CORE) {
        svcerr_noprog(connection);
      } else if (request.rq_vers != DEVICE_CORE_VERSION) {
        svcerr_progvers(connection, DEVICE_CORE_VERSION, DEVICE_CORE_VERSION);
      } else {
        device_core_1(&request, connection);
      }
    }
    state = SVC_STAT(connection);
  } while (state == XPRT_MOREREQS);
  return state != XPRT_DIED;
}

}  // namespace fgx01
