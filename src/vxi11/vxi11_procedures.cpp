#include "vxi11/vxi11_procedures.h"

#include <string>

#include "vxi11_core.h"

namespace {

using fgx01::Vxi11Error;

// The largest write a client is told to send in one call; longer messages come in parts.
constexpr u_long kLargestWrite = 1 << 20;

thread_local fgx01::Vxi11Links* servedLinks = nullptr;
// The data of the last read's answer: it is sent after its procedure returns.
thread_local std::string lastReadData;

static_assert(static_cast<int>(Vxi11Error::deviceNotAccessible) == DEVICE_ERR_NOT_ACCESSIBLE);
static_assert(static_cast<int>(Vxi11Error::invalidLink) == DEVICE_ERR_INVALID_LINK);
static_assert(static_cast<int>(Vxi11Error::parameterError) == DEVICE_ERR_PARAMETER);
static_assert(static_cast<int>(Vxi11Error::operationNotSupported) == DEVICE_ERR_NOT_SUPPORTED);
static_assert(static_cast<int>(Vxi11Error::outOfResources) == DEVICE_ERR_OUT_OF_RESOURCES);
static_assert(static_cast<int>(Vxi11Error::ioTimeout) == DEVICE_ERR_IO_TIMEOUT);
static_assert(static_cast<int>(Vxi11Error::ioError) == DEVICE_ERR_IO);
static_assert(fgx01::kVxi11ReasonRequestCount == DEVICE_REASON_REQCNT);
static_assert(fgx01::kVxi11ReasonEnd == DEVICE_REASON_END);

Device_ErrorCode code(Vxi11Error error) {
  return static_cast<Device_ErrorCode>(error);
}

bool owned(const svc_req* request, Device_Link link) {
  return servedLinks->owns(request->rq_xprt, static_cast<fgx01::Vxi11Device::Link>(link));
}

// The answer of the procedures this device does not offer (triggers, remote and local states,
// locks, service requests, the interrupt channel, device-specific commands).
Device_ErrorCode unsupported(const svc_req* request, Device_Link link) {
  return code(owned(request, link) ? Vxi11Error::operationNotSupported : Vxi11Error::invalidLink);
}

}  // namespace

bool_t create_link_1_svc(Create_LinkParms* parameters, Create_LinkResp* answer, svc_req* request) {
  // A lock asked for at the start is granted trivially: no link can hold one (device_lock is not
  // supported), so nothing could stand in the way of this link.
  const auto opened = servedLinks->open(request->rq_xprt, parameters->device);
  answer->error = code(opened.error);
  answer->lid = opened.link;
  // No abort channel: a client that would abort gets no port to abort on.
  answer->abortPort = 0;
  answer->maxRecvSize = kLargestWrite;
  return TRUE;
}

bool_t device_write_1_svc(Device_WriteParms* parameters, Device_WriteResp* answer,
                          svc_req* request) {
  answer->size = 0;
  if (!owned(request, parameters->lid)) {
    answer->error = code(Vxi11Error::invalidLink);
    return TRUE;
  }
  const std::string_view bytes(parameters->data.data_val, parameters->data.data_len);
  const Vxi11Error error =
      servedLinks->device().write(static_cast<fgx01::Vxi11Device::Link>(parameters->lid), bytes,
                                  (parameters->flags & DEVICE_FLAG_END) != 0);
  answer->error = code(error);
  if (error == Vxi11Error::none) answer->size = parameters->data.data_len;
  return TRUE;
}

bool_t device_read_1_svc(Device_ReadParms* parameters, Device_ReadResp* answer, svc_req* request) {
  answer->reason = 0;
  answer->data.data_len = 0;
  answer->data.data_val = nullptr;
  if (!owned(request, parameters->lid)) {
    answer->error = code(Vxi11Error::invalidLink);
    return TRUE;
  }
  // Responses end by END alone, so a termination character (TERMCHRSET) never ends a read.
  fgx01::Vxi11Read read = servedLinks->device().read(
      static_cast<fgx01::Vxi11Device::Link>(parameters->lid), parameters->requestSize);
  answer->error = code(read.error);
  if (read.error != Vxi11Error::none) return TRUE;
  lastReadData = std::move(read.data);
  answer->reason = static_cast<long>(read.reason);
  answer->data.data_len = static_cast<u_int>(lastReadData.size());
  answer->data.data_val = lastReadData.data();
  return TRUE;
}

bool_t device_readstb_1_svc(Device_GenericParms* parameters, Device_ReadStbResp* answer,
                            svc_req* request) {
  answer->stb = 0;
  if (!owned(request, parameters->lid)) {
    answer->error = code(Vxi11Error::invalidLink);
    return TRUE;
  }
  answer->stb =
      servedLinks->device().statusByte(static_cast<fgx01::Vxi11Device::Link>(parameters->lid));
  answer->error = code(Vxi11Error::none);
  return TRUE;
}

bool_t device_clear_1_svc(Device_GenericParms* parameters, Device_Error* answer, svc_req* request) {
  if (!owned(request, parameters->lid)) {
    answer->error = code(Vxi11Error::invalidLink);
    return TRUE;
  }
  servedLinks->device().clear(static_cast<fgx01::Vxi11Device::Link>(parameters->lid));
  answer->error = code(Vxi11Error::none);
  return TRUE;
}

bool_t destroy_link_1_svc(Device_Link* link, Device_Error* answer, svc_req* request) {
  answer->error =
      code(servedLinks->close(request->rq_xprt, static_cast<fgx01::Vxi11Device::Link>(*link)));
  return TRUE;
}

bool_t device_trigger_1_svc(Device_GenericParms* parameters, Device_Error* answer,
                            svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  return TRUE;
}

bool_t device_remote_1_svc(Device_GenericParms* parameters, Device_Error* answer,
                           svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  return TRUE;
}

bool_t device_local_1_svc(Device_GenericParms* parameters, Device_Error* answer, svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  return TRUE;
}

bool_t device_lock_1_svc(Device_LockParms* parameters, Device_Error* answer, svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  return TRUE;
}

bool_t device_unlock_1_svc(Device_Link* link, Device_Error* answer, svc_req* request) {
  answer->error = unsupported(request, *link);
  return TRUE;
}

bool_t device_enable_srq_1_svc(Device_EnableSrqParms* parameters, Device_Error* answer,
                               svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  return TRUE;
}

bool_t device_docmd_1_svc(Device_DocmdParms* parameters, Device_DocmdResp* answer,
                          svc_req* request) {
  answer->error = unsupported(request, parameters->lid);
  answer->data_out.data_out_len = 0;
  answer->data_out.data_out_val = nullptr;
  return TRUE;
}

bool_t create_intr_chan_1_svc(Device_RemoteFunc*, Device_Error* answer, svc_req*) {
  answer->error = code(Vxi11Error::operationNotSupported);
  return TRUE;
}

bool_t destroy_intr_chan_1_svc(void*, Device_Error* answer, svc_req*) {
  answer->error = code(Vxi11Error::operationNotSupported);
  return TRUE;
}

// The answers point into this file's own buffers (the read's data) or at nothing: there is
// nothing to free.
int device_core_1_freeresult(SVCXPRT*, xdrproc_t, caddr_t) {
  return TRUE;
}

namespace fgx01 {

void serveLinksOnThisThread(Vxi11Links* links) {
  servedLinks = links;
}

}  // namespace fgx01
