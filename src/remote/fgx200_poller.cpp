/*
 * Polls the shared block on a timer and calls the front panel directly for whatever has changed
 * since the polls before. Each tick reads the slots, then either sets plain values (function 0) or
 * runs a function command: release the old function, then apply the new one. The memories of the
 * last requests keep unchanged slots from reaching the panel again. Each tick ends by restarting
 * the timer and writing the poll mark to the block.
 */
#include "remote/fgx200_poller.h"

#include <QFile>

#include "engine/front_panel_actions.h"
#include "engine/readout_texts.h"
#include "remote/remote_slots.h"
#include "remote/remote_values.h"
#include "remote/shared_block.h"

namespace fgx01 {

namespace {

// The wait from the end of one poll to the next, not a fixed rate: a poll that works for 30 ms
// puts the starts about 80 ms apart.
constexpr int kPollIntervalMs = 50;

}  // namespace

// Sets up the timer without starting it; polling begins once Timer5 is started or Timer5Timer() is
// called. The block and the panel are kept as references and must outlive the poller.
Fgx200Poller::Fgx200Poller(SharedBlock& block, FrontPanelActions& panel,
                           std::function<bool(const QString&)> loadLibrary, QObject* parent)
    : QObject(parent), block_(block), panel_(panel), loadLibrary_(std::move(loadLibrary)) {
  Timer5.setInterval(kPollIntervalMs);
  connect(&Timer5, &QTimer::timeout, this, &Fgx200Poller::Timer5Timer);
}

void Fgx200Poller::Timer5Timer() {
  // Stopped while the poll works, so a panel action that runs an event loop cannot let a second
  // poll in on half-updated memories.
  Timer5.stop();
  const std::int32_t control = block_.get(remote_slots::kControl);
  const std::int32_t function = block_.get(remote_slots::kFunction);
  const std::int32_t frequency = block_.get(remote_slots::kFrequency);
  const std::int32_t amplitude = block_.get(remote_slots::kAmplitude);
  const std::int32_t offset = block_.get(remote_slots::kOffset);
  const std::int32_t sweepStop = block_.get(remote_slots::kSweepStop);
  const std::int32_t sweepTime = block_.get(remote_slots::kSweepTime);

  if (function == 0) {
    pollDirect(frequency, amplitude, offset);
  } else {
    // Makes the next function 0 poll set its values again, unless they are all zero like the reset
    // memory.
    directMemory_ = {};
    if (function == remote_slots::kLibraryFunction) {
      LibraryFileName = QFile::decodeName(QByteArray::fromStdString(remoteLibraryFileName(block_)));
    }
    // The first poll with the hold word only remembers it; the second finds it in
    // previousControlWord_ and applies the slots.
    const bool holdStarts = control == remote_slots::kHoldControlWord &&
                            previousControlWord_ != remote_slots::kHoldControlWord;
    if (!holdStarts) {
      // Switches off once, when the word changes. The 0 in functionMemory_ then does two things:
      // the next command differs from it and is applied, and releaseFunction() finds no button to
      // let go.
      if (control == remote_slots::kOutputOffControlWord &&
          previousControlWord_ != remote_slots::kOutputOffControlWord) {
        panel_.switchOutputOff();
        functionMemory_[0] = 0;
      }
      const std::array<std::int32_t, 4> requested{function, frequency, amplitude, offset};
      if (control != remote_slots::kOutputOffControlWord && requested != functionMemory_) {
        // functionMemory_[0] still names the function applied last, so the release has to come
        // before the new request overwrites it.
        releaseFunction(functionMemory_[0]);
        functionMemory_ = requested;
        // The memory keeps the slot's own number while applyFunction() gets the one from
        // remoteFunction(). The divisions turn thousandths into whole units, so a sweep time of
        // 2500 is 2.5 seconds.
        applyFunction(remoteFunction(function), frequency / 1000.0, amplitude / 1000.0,
                      offset / 1000.0, sweepStop / 1000.0, sweepTime / 1000.0);
      }
    }
    previousControlWord_ = control;
  }
  Timer5.start();
  block_.set(remote_slots::kPollMark, remote_slots::kPollMarkValue);
}

void Fgx200Poller::pollDirect(std::int32_t frequency, std::int32_t amplitude, std::int32_t offset) {
  const std::array<std::int32_t, 3> requested{frequency, amplitude, offset};
  if (requested == directMemory_) return;
  // setValues() takes the offset before the amplitude, the reverse of the slots and of this
  // method's parameters.
  panel_.setValues(limitRemoteFrequency(frequency / 1000.0), limitRemoteOffset(offset / 1000.0),
                   limitRemoteAmplitude(amplitude / 1000.0));
  panel_.applyNow();
  directMemory_ = requested;
}

void Fgx200Poller::releaseFunction(std::int32_t function) {
  switch (function) {
    case 1:
    case 2:
    case 3:
      panel_.setWaveformButton(static_cast<WaveformKind>(function), false);
      break;
    case remote_slots::kSweepFunction:
      panel_.leaveSweepMode();
      break;
    default:
      break;
  }
}

void Fgx200Poller::applyFunction(int function, double hertz, double amplitude, double offset,
                                 double stopHertz, double seconds) {
  // The sweep fields are set before hertz is rescaled, as they need the start in plain hertz.
  // Amplitude and offset arrive here unlimited and are limited on the way to the panel; the start
  // frequency is not.
  if (function == remote_slots::kSweepFunction) {
    panel_.showRemoteSweep(remoteSweepReadoutText());
    panel_.setSweepFields(hertz, stopHertz, seconds);
    if (hertz >= kRemoteKilohertzFromHz) hertz = hertz / 1000;
    if (stopHertz < kRemoteMillihertzBelowHz) hertz = hertz * 1000;
    panel_.setValues(hertz, limitRemoteOffset(offset), limitRemoteAmplitude(amplitude));
    panel_.startSweep();
    return;
  }

  panel_.pressRange(remoteRangeCode(hertz), std::nullopt);
  panel_.setValues(limitRemoteFrequency(hertz), limitRemoteOffset(offset),
                   limitRemoteAmplitude(amplitude));
  // The other functions are switched on by their button and end here; only the library waveform
  // goes on to load a file and apply.
  if (function != remote_slots::kLibraryFunction) {
    panel_.setWaveformButton(static_cast<WaveformKind>(function), true);
    return;
  }
  // A file that cannot be loaded switches nothing on: the panel shows no waveform then.
  if (loadLibrary_ && loadLibrary_(LibraryFileName)) panel_.selectLibraryWaveform();
  panel_.applyNow();
}

}  // namespace fgx01
