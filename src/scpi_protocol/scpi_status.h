#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "scpi_protocol/scpi_command.h"

namespace fgx01::scpi {

// The error queue and the IEEE 488.2 status registers of one connection.
class Status {
 public:
  static constexpr std::size_t kQueueSize = 20;

  // Standard Event Status Register bits.
  static constexpr int kOperationComplete = 1 << 0;
  static constexpr int kQueryError = 1 << 2;            // -4xx
  static constexpr int kDeviceDependentError = 1 << 3;  // -3xx and positive codes
  static constexpr int kExecutionError = 1 << 4;        // -2xx
  static constexpr int kCommandError = 1 << 5;          // -1xx
  // Status Byte bits.
  static constexpr int kErrorQueueNotEmpty = 1 << 2;
  static constexpr int kQuestionableSummary = 1 << 3;
  static constexpr int kMessageAvailable = 1 << 4;
  static constexpr int kEventSummary = 1 << 5;
  static constexpr int kMasterSummary = 1 << 6;
  static constexpr int kOperationSummary = 1 << 7;
  // STATus:OPERation condition bits.
  static constexpr int kSweeping = 1 << 3;
  // The SCPI status registers are 16 bits wide, of which bit 15 is never used.
  static constexpr int kStatusRegisterMask = 0x7FFF;

  // Queues an error and sets the event bit of its class. When the queue is full, its last entry
  // becomes -350 "Queue overflow" (itself a device-dependent error) and the error is lost.
  void pushError(int code, std::string_view text);
  void pushError(const Error& error) { pushError(error.code, error.text); }
  // The oldest error as SYSTem:ERRor? answers it, removed from the queue: -113,"Undefined
  // header"; 0,"No error" when the queue is empty.
  std::string nextError();
  std::size_t errorCount() const { return queue_.size(); }
  // SYSTem:ERRor:ALL?: every error, oldest first, as one list (-113,"Undefined header",-222,"...");
  // 0,"No error" when there is none. The queue is emptied.
  std::string allErrors();

  // *CLS: the queue and the event register are cleared, the enable registers kept.
  void clear();
  // *ESR?: the event register, which reading clears.
  int readEsr();
  // *ESE, *SRE: the low 8 bits are kept; bit 6 of the service request enable is not used and
  // reads back as 0.
  void setEse(int mask);
  int ese() const { return ese_; }
  void setSre(int mask);
  int sre() const { return sre_; }
  // *STB?: bit 2 errors queued, bit 3 an enabled questionable event, bit 4 `messageAvailable`
  // (the connection's output queue is not empty), bit 5 an enabled standard event, bit 7 an
  // enabled operation event, bit 6 one of the others enabled by *SRE.
  int stb(bool messageAvailable = false) const;
  // *OPC: sets the operation complete event.
  void operationComplete() { esr_ |= kOperationComplete; }

  // STATus:OPERation and STATus:QUEStionable: the condition as the instrument last saw it, the
  // event register that latches every bit that came on (read and cleared by [:EVENt]?), and the
  // enable mask that lets events into the status byte.
  struct Register {
    int condition = 0;
    int event = 0;
    int enable = 0;

    void setCondition(int bits);
    int readEvent();
  };
  Register& operation() { return operation_; }
  Register& questionable() { return questionable_; }
  // STATus:PRESet: both enable masks to 0.
  void preset();

 private:
  std::deque<Error> queue_;
  int esr_ = 0;
  int ese_ = 0;
  int sre_ = 0;
  Register operation_;
  Register questionable_;
};

}  // namespace fgx01::scpi
