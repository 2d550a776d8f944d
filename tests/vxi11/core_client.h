#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>
#include <string_view>

// A client of the core channel on 127.0.0.1, made of TI-RPC's TCP client and rpcgen's stubs:
// each call answers the error code the server gave, or -1 when the call itself failed (status()
// says why).
class CoreClient {
 public:
  struct LinkAnswer {
    long error = -1;
    long link = 0;
    unsigned long maxRecvSize = 0;
  };
  struct ReadAnswer {
    long error = -1;
    long reason = 0;
    std::string data;
  };
  // The procedures that answer no more than an error code.
  enum class Bare {
    trigger,
    remote,
    local,
    lock,
    unlock,
    enableSrq,
    docmd,
    createIntrChan,
    destroyIntrChan
  };

  explicit CoreClient(std::uint16_t port, unsigned long program = 0x0607AF,
                      unsigned long version = 1);
  ~CoreClient();
  CoreClient(const CoreClient&) = delete;
  CoreClient& operator=(const CoreClient&) = delete;

  bool connected() const { return client_ != nullptr; }
  // Closes the connection.
  void disconnect();
  clnt_stat status() const { return status_; }

  clnt_stat ping();
  LinkAnswer createLink(const std::string& device);
  // The error, and in *accepted the count the server took.
  long write(long link, std::string_view bytes, bool end, unsigned long* accepted = nullptr);
  ReadAnswer read(long link, unsigned long requestSize);
  // The error, and in *stb the status byte.
  long readStatusByte(long link, int* stb);
  long clear(long link);
  long destroyLink(long link);
  long bare(Bare procedure, long link);

 private:
  CLIENT* client_ = nullptr;
  clnt_stat status_ = RPC_SUCCESS;
};
