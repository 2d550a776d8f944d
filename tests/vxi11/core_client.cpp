/*
 * Sends one blocking RPC per method over a loopback TCP connection that the constructor opens and
 * disconnect() closes. A call fills its parameters on the stack, passes them to a stub with a
 * zeroed answer and keeps the transport result in status_. The server's error code counts only
 * after RPC_SUCCESS, because otherwise the answer was never decoded. The calls use client_ without
 * checking it, so a caller has to see connected() return true first and make no call after
 * disconnect().
 */
#include "core_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

#include "vxi11_core.h"

namespace {

// The XDR routine of no data, typed as the other routines are (xdr_void takes no arguments).
bool_t noData(XDR*, void*) {
  // TRUE tells the RPC library that coding succeeded; FALSE would make the call fail.
  return TRUE;
}

// Zeroing leaves flags at 0, so the server is not asked to wait for a lock. The timeouts are
// milliseconds: at 1000 the server's own timeout answer arrives well before the client's 5 seconds
// run out.
Device_GenericParms generic(long link) {
  Device_GenericParms parameters{};
  parameters.lid = link;
  parameters.io_timeout = 1000;
  parameters.lock_timeout = 1000;
  return parameters;
}

}  // namespace

CoreClient::CoreClient(std::uint16_t port, unsigned long program, unsigned long version) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // RPC_ANYSOCK lets the library open the socket and own it, so clnt_destroy also closes it.
  int socket = RPC_ANYSOCK;
  // A port other than 0 is used directly, without asking the port mapper. The two zeros choose the
  // default buffer sizes.
  client_ = clnttcp_create(&address, program, version, &socket, 0, 0);
  if (client_ == nullptr) return;
  // A test that goes wrong fails in seconds instead of waiting the stubs' 25.
  timeval timeout{5, 0};
  // Once set here, this timeout overrides the one that each stub passes to clnt_call.
  clnt_control(client_, CLSET_TIMEOUT, reinterpret_cast<char*>(&timeout));
}

CoreClient::~CoreClient() {
  disconnect();
}

void CoreClient::disconnect() {
  if (client_ != nullptr) clnt_destroy(client_);
  // The null makes a second call harmless, which the destructor relies on after an explicit
  // disconnect().
  client_ = nullptr;
}

clnt_stat CoreClient::ping() {
  timeval timeout{5, 0};
  status_ = clnt_call(client_, NULLPROC, reinterpret_cast<xdrproc_t>(noData), nullptr,
                      reinterpret_cast<xdrproc_t>(noData), nullptr, timeout);
  return status_;
}

CoreClient::LinkAnswer CoreClient::createLink(const std::string& device) {
  // The device field is a plain char*, so the name is copied to writable memory. The XDR string
  // routine finds the length by the terminating zero, which has to be added.
  std::vector<char> name(device.begin(), device.end());
  name.push_back('\0');
  Create_LinkParms parameters{};
  parameters.clientId = 7;
  parameters.lock_timeout = 1000;
  parameters.device = name.data();
  Create_LinkResp answer{};
  status_ = create_link_1(&parameters, &answer, client_);
  // An empty LinkAnswer carries the default error of -1, the same mark of a failed call that the
  // other methods return.
  if (status_ != RPC_SUCCESS) return {};
  return {answer.error, answer.lid, answer.maxRecvSize};
}

long CoreClient::write(long link, std::string_view bytes, bool end, unsigned long* accepted) {
  std::vector<char> data(bytes.begin(), bytes.end());
  Device_WriteParms parameters{};
  parameters.lid = link;
  parameters.io_timeout = 1000;
  parameters.lock_timeout = 1000;
  parameters.flags = end ? DEVICE_FLAG_END : 0;
  // The length travels with the data, so the bytes need no terminator and may contain zeros.
  parameters.data.data_len = static_cast<u_int>(data.size());
  parameters.data.data_val = data.data();
  Device_WriteResp answer{};
  status_ = device_write_1(&parameters, &answer, client_);
  if (status_ != RPC_SUCCESS) return -1;
  // Reached only when the call went through; after a failed one *accepted keeps its old value.
  if (accepted != nullptr) *accepted = answer.size;
  return answer.error;
}

CoreClient::ReadAnswer CoreClient::read(long link, unsigned long requestSize) {
  Device_ReadParms parameters{};
  parameters.lid = link;
  parameters.requestSize = requestSize;
  parameters.io_timeout = 1000;
  parameters.lock_timeout = 1000;
  Device_ReadResp answer{};
  status_ = device_read_1(&parameters, &answer, client_);
  if (status_ != RPC_SUCCESS) return {};
  // Decoding allocated data_val, so the bytes are copied into the string before xdr_free releases
  // them.
  ReadAnswer read{answer.error, answer.reason,
                  std::string(answer.data.data_val, answer.data.data_len)};
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char*>(&answer));
  return read;
}

long CoreClient::readStatusByte(long link, int* stb) {
  Device_GenericParms parameters = generic(link);
  Device_ReadStbResp answer{};
  status_ = device_readstb_1(&parameters, &answer, client_);
  // On this path *stb is left as the caller set it.
  if (status_ != RPC_SUCCESS) return -1;
  *stb = answer.stb;
  return answer.error;
}

long CoreClient::clear(long link) {
  Device_GenericParms parameters = generic(link);
  Device_Error answer{};
  status_ = device_clear_1(&parameters, &answer, client_);
  return status_ == RPC_SUCCESS ? answer.error : -1;
}

long CoreClient::destroyLink(long link) {
  Device_Link parameter = link;
  Device_Error answer{};
  status_ = destroy_link_1(&parameter, &answer, client_);
  return status_ == RPC_SUCCESS ? answer.error : -1;
}

// Each case sets status_ and leaves the server's code in answer.error, so the one return at the
// end serves them all.
long CoreClient::bare(Bare procedure, long link) {
  Device_GenericParms parameters = generic(link);
  Device_Link linkParameter = link;
  Device_Error answer{};
  switch (procedure) {
    case Bare::trigger:
      status_ = device_trigger_1(&parameters, &answer, client_);
      break;
    case Bare::remote:
      status_ = device_remote_1(&parameters, &answer, client_);
      break;
    case Bare::local:
      status_ = device_local_1(&parameters, &answer, client_);
      break;
    case Bare::lock: {
      Device_LockParms lock{};
      lock.lid = link;
      lock.flags = DEVICE_FLAG_WAITLOCK;
      lock.lock_timeout = 1000;
      status_ = device_lock_1(&lock, &answer, client_);
      break;
    }
    case Bare::unlock:
      status_ = device_unlock_1(&linkParameter, &answer, client_);
      break;
    case Bare::enableSrq: {
      char handle[] = "srq";
      Device_EnableSrqParms enable{};
      enable.lid = link;
      enable.enable = TRUE;
      // The handle is counted, not terminated: sizeof gives 4 for "srq", and 3 bytes are sent.
      enable.handle.handle_len = sizeof handle - 1;
      enable.handle.handle_val = handle;
      status_ = device_enable_srq_1(&enable, &answer, client_);
      break;
    }
    case Bare::docmd: {
      char in[] = "x";
      Device_DocmdParms command{};
      command.lid = link;
      command.cmd = 0x20000;
      command.datasize = 1;
      command.data_in.data_in_len = 1;
      command.data_in.data_in_val = in;
      Device_DocmdResp result{};
      status_ = device_docmd_1(&command, &result, client_);
      // This procedure has a response type of its own, so its error is moved to the shared answer
      // before the response and its decoded data are freed.
      answer.error = result.error;
      xdr_free(reinterpret_cast<xdrproc_t>(xdr_Device_DocmdResp), reinterpret_cast<char*>(&result));
      break;
    }
    case Bare::createIntrChan: {
      Device_RemoteFunc channel{};
      // Host byte order is right here, unlike in the constructor's sockaddr_in, because XDR
      // converts integers itself.
      channel.hostAddr = INADDR_LOOPBACK;
      channel.hostPort = 1;
      channel.progNum = 0x0607B1;
      channel.progVers = 1;
      channel.progFamily = DEVICE_TCP;
      status_ = create_intr_chan_1(&channel, &answer, client_);
      break;
    }
    case Bare::destroyIntrChan:
      // The procedure takes no argument, so there is nothing to point to.
      status_ = destroy_intr_chan_1(nullptr, &answer, client_);
      break;
  }
  return status_ == RPC_SUCCESS ? answer.error : -1;
}
