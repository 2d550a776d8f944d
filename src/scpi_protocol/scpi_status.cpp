/*
 * Keeps a connection's errors and status events and sums them up in the status byte. pushError()
 * feeds both the queue and the standard event register, which are then emptied separately: reading
 * errors leaves the register as it is, and readEsr() leaves the queue.
 */
#include "scpi_protocol/scpi_status.h"

#include "scpi_protocol/scpi_errors.h"
#include "scpi_protocol/scpi_numbers.h"

namespace fgx01::scpi {

namespace {

int eventBitOf(int code) {
  if (code > 0) return Status::kDeviceDependentError;
  // Integer division picks the class: 113 / 100 is 1, while codes 0 to -99 give 0 and set no bit.
  switch (-code / 100) {
    case 1:
      return Status::kCommandError;
    case 2:
      return Status::kExecutionError;
    case 3:
      return Status::kDeviceDependentError;
    case 4:
      return Status::kQueryError;
    default:
      return 0;
  }
}

}  // namespace

void Status::pushError(int code, std::string_view text) {
  esr_ |= eventBitOf(code);
  if (queue_.size() < kQueueSize) {
    queue_.push_back({code, std::string(text)});
    return;
  }
  // Once a 21st error arrives, the queue holds 19 errors and the overflow entry. Later ones leave
  // it unchanged, though their class bits were set above.
  if (queue_.back().code == errors::kQueueOverflow.code) return;
  queue_.back() = errors::kQueueOverflow.entry();
  esr_ |= eventBitOf(errors::kQueueOverflow.code);
}

std::string Status::nextError() {
  if (queue_.empty()) return "0," + quoted("No error");
  const Error error = std::move(queue_.front());
  queue_.pop_front();
  return nr1(error.code) + "," + quoted(error.text);
}

std::string Status::allErrors() {
  if (queue_.empty()) return nextError();
  std::string all;
  while (!queue_.empty()) {
    if (!all.empty()) all += ',';
    all += nextError();
  }
  return all;
}

// *CLS clears the event registers too, also those of the SCPI status structures.
void Status::clear() {
  queue_.clear();
  esr_ = 0;
  operation_.event = 0;
  questionable_.event = 0;
}

void Status::Register::setCondition(int bits) {
  // Computed before condition is overwritten, as only bits going from 0 to 1 are latched: a change
  // from 8 to 10 adds 2 to event.
  event |= bits & ~condition & kStatusRegisterMask;
  condition = bits & kStatusRegisterMask;
}

int Status::Register::readEvent() {
  const int read = event;
  event = 0;
  return read;
}

void Status::preset() {
  operation_.enable = 0;
  questionable_.enable = 0;
}

int Status::readEsr() {
  const int esr = esr_;
  esr_ = 0;
  return esr;
}

void Status::setEse(int mask) {
  ese_ = mask & 0xFF;
}

void Status::setSre(int mask) {
  sre_ = mask & 0xFF & ~kMasterSummary;
}

int Status::stb(bool messageAvailable) const {
  int stb = 0;
  if (!queue_.empty()) stb |= kErrorQueueNotEmpty;
  if ((questionable_.event & questionable_.enable) != 0) stb |= kQuestionableSummary;
  if ((operation_.event & operation_.enable) != 0) stb |= kOperationSummary;
  if (messageAvailable) stb |= kMessageAvailable;
  if ((esr_ & ese_) != 0) stb |= kEventSummary;
  // Tested last, since it depends on the bits gathered above.
  if ((stb & sre_) != 0) stb |= kMasterSummary;
  return stb;
}

}  // namespace fgx01::scpi
