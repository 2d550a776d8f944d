#pragma once

#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_link.h"
#include "generator/generator_state.h"
#include "generator/output_limits.h"
#include "shell/program_folders.h"
#include "shell/tform1.h"
#include "support/qt_scratch_folder.h"
#include "support/recording_dialogs.h"
#include "support/recording_hid_bus.h"

namespace fgx01 {

class RemoteBlocks;
class SharedBlock;

// One level packet as it left the program, with what the test knew when it went: the limits it
// had switched on and the trims it had applied, and the engine's settings at that moment. The
// limit check decodes the bytes and takes from those settings only what the packet does not carry
// (range, frequency, a sweep's shape); the readout check compares the panel with their amplitude
// and offset.
struct SentLevel {
  std::vector<std::uint8_t> bytes;
  OutputLimits limits;
  CalibrationTrims trims;
  GeneratorState held;
  std::size_t action = 0;  // counted from 1; 0 for the bench's own start-up
};

// A recording bus that tells its owner of every write as it happens.
class WatchedHidBus : public RecordingHidBus {
 public:
  std::function<void(const std::vector<std::uint8_t>&)> written;

  Result<std::size_t> write(Handle handle, const std::uint8_t* data, std::size_t length) override;
};

// The main window over a recording bus with a generator plugged in, its remote-control blocks in
// a runtime folder of its own, its SCPI server listening on a port of the loopback with one
// client, a library waveform in its "lib" folder, every box answered, and all three trims at 10
// through Fine Tune. The pollers' timers are stopped: polls are run by hand.
class LimitsBench {
 public:
  LimitsBench();
  ~LimitsBench();
  LimitsBench(const LimitsBench&) = delete;
  LimitsBench& operator=(const LimitsBench&) = delete;

  bool start(std::string& error);

  // Until the deferred apply has run and no event is waiting.
  bool settle();
  void pollRemote();
  void pollMailbox();
  // One SCPI line, then *OPC? so that it has run; false when no answer came.
  bool scpi(const std::string& line);

  // Switches the limits through the engine and sends a level packet at once, as the program
  // does when they change.
  void switchLimits(const OutputLimits& limits);
  const OutputLimits& limits() const { return limits_; }
  // Applies a trim through Fine Tune: the slider moved, then its Apply button clicked.
  void applyTrim(int which, int position);
  const CalibrationTrims& trims() const { return trims_; }

  void beginAction(std::size_t number) { action_ = number; }

  TForm1& window() { return *window_; }
  SharedBlock& remoteSlots();
  SharedBlock& mailbox();
  std::string presetsPath() const;
  RecordingDialogs& dialogs() { return dialogs_; }
  std::size_t sentCount() const { return sent_.size(); }
  const std::vector<SentLevel>& sent() const { return sent_; }

  static constexpr const char* kLibraryFile = "ramp.lib";

 private:
  void record(const std::vector<std::uint8_t>& bytes);

  QtScratchFolder folder_;
  WatchedHidBus bus_;
  HidLink link_{bus_};
  RecordingDialogs dialogs_;
  ProgramFolders folders_;
  std::unique_ptr<RemoteBlocks> blocks_;
  std::unique_ptr<TForm1> window_;
  QTcpSocket client_;
  OutputLimits limits_;
  CalibrationTrims trims_;
  std::size_t action_ = 0;
  std::vector<SentLevel> sent_;
};

}  // namespace fgx01
