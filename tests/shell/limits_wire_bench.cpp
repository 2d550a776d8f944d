/*
 * Builds the real main window over a recording bus and keeps a snapshot of each level packet
 * written after start-up. A packet passes from the engine through WatchedHidBus::write to record,
 * which pairs its bytes with the limits and trims the bench holds at that moment. So limits_,
 * trims_ and action_ have to be set before the call that sends. start must succeed before the
 * other operations are used, and settle lets deferred packets out before results are compared.
 */
#include "limits_wire_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/front_panel_assembly.h"
#include "engine/tform1_fgen.h"
#include "remote/remote_blocks.h"
#include "remote/shared_block.h"
#include "scpi/scpi_service.h"
#include "windows/fgx200_poller.h"
#include "windows/tform8.h"
#include "windows/tformx1.h"

namespace fgx01 {

namespace {

constexpr int kBenchDeferredApplyMs = 30;
constexpr int kBenchProbeTickMs = 10;
constexpr int kBenchTimeoutMs = 5000;
constexpr int kTrimTop = 10;

// The length test comes first, so a write of two bytes or fewer is turned away before bytes[2] is
// read.
bool isLevelPacket(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 2 && bytes[0] == 0 && bytes[1] == 14 && bytes[2] == 5;
}

}  // namespace

// The base class records first, so writes.back() is the packet of this call. The callback runs
// whether or not the write succeeded.
Result<std::size_t> WatchedHidBus::write(Handle handle, const std::uint8_t* data,
                                         std::size_t length) {
  Result<std::size_t> result = RecordingHidBus::write(handle, data, length);
  if (written) written(writes.back().bytes);
  return result;
}

LimitsBench::LimitsBench() = default;

// The callback goes first because record reads window_, which reset() sets to null before it
// deletes the window. The blocks go last: the panel was built with a bare pointer to them.
LimitsBench::~LimitsBench() {
  bus_.written = nullptr;
  if (window_) window_->close();
  window_.reset();
  blocks_.reset();
}

bool LimitsBench::start(std::string& error) {
  if (!folder_.isValid()) {
    error = "no temporary folder";
    return false;
  }
  folders_.program = folder_.path() + "/";
  folders_.settings = folder_.path() + "/data/Brastel/FGX01";
  const QString runtime = folder_.path() + "/runtime";
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir().mkpath(folder_.path() + "/lib");
  QFile ramp(folder_.path() + "/lib/" + kLibraryFile);
  // Three samples in 13 bytes with their line ends; a shorter write counts as failure.
  const QByteArray rampValues = "0\r\n128\r\n255\r\n";
  if (!ramp.open(QIODevice::WriteOnly) || ramp.write(rampValues) != rampValues.size()) {
    error = "the library file cannot be written";
    return false;
  }
  ramp.close();

  bus_.interfaces.push_back({"/dev/hidraw2", 0xfedc, 0x0e01});
  auto opened = RemoteBlocks::openIn(QFile::encodeName(runtime).toStdString(), "");
  if (!opened) {
    error = opened.reason();
    return false;
  }
  blocks_ = std::move(*opened);
  FrontPanel built = buildFrontPanel(link_, folders_, blocks_.get());
  window_ = std::move(built.window);
  // Left running, these would poll whenever settle or a wait processes events, at moments no
  // action chose.
  window_->Remote->Timer5.stop();
  window_->Formx1->FastTimer1.stop();
  window_->Timer3.setInterval(kBenchProbeTickMs);
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) {
    error = "the main window was not exposed";
    return false;
  }
  // Timer3 also stops when no device was opened, so the link is asked as well.
  if (!QTest::qWaitFor([this] { return !window_->Timer3.isActive(); }, kBenchTimeoutMs) ||
      !link_.deviceOpen()) {
    error = "the start-up probe did not open the generator";
    return false;
  }
  window_->engine().Timer8().setInterval(kBenchDeferredApplyMs);

  // Port 0 lets the system pick a free port, so parallel runs do not collide.
  const Result<quint16> port = built.scpi->listen(QHostAddress::LocalHost, 0);
  if (!port) {
    error = "SCPI: " + port.reason();
    return false;
  }
  client_.connectToHost(QHostAddress::LocalHost, *port);
  if (!client_.waitForConnected(kBenchTimeoutMs)) {
    error = "SCPI: no connection";
    return false;
  }

  // Hooked up only now, because record needs a window with a working engine.
  bus_.written = [this](const std::vector<std::uint8_t>& bytes) { record(bytes); };
  window_->fineTune().showFineTune();
  for (int which = 0; which < 3; ++which) applyTrim(which, kTrimTop);
  if (!settle()) {
    error = "the deferred apply never settled";
    return false;
  }
  // Cleared after settling, so the first entry of sent_ belongs to a driver action and not to the
  // trims set above.
  bus_.writes.clear();
  sent_.clear();
  return true;
}

// Handling the waiting events can start the timer again, hence the second look at it. Ten such
// restarts, or one wait beyond kBenchTimeoutMs, give false.
bool LimitsBench::settle() {
  QTimer& deferred = window_->engine().Timer8();
  for (int round = 0; round < 10; ++round) {
    if (!QTest::qWaitFor([&deferred] { return !deferred.isActive(); }, kBenchTimeoutMs)) {
      return false;
    }
    QCoreApplication::processEvents();
    if (!deferred.isActive()) return true;
  }
  return false;
}

void LimitsBench::pollRemote() {
  window_->Remote->Timer5Timer();
  // Stopped again in case the handler restarted its timer.
  window_->Remote->Timer5.stop();
}

void LimitsBench::pollMailbox() {
  window_->Formx1->FastTimer1Timer();
}

// The first line received must be the "1" of *OPC?, so the line passed in must be a command with
// no reply of its own. Waiting runs the event loop, which the server in this process needs in
// order to answer.
bool LimitsBench::scpi(const std::string& line) {
  client_.write(QByteArray::fromStdString(line + "\n*OPC?\n"));
  QByteArray reply;
  const bool answered = QTest::qWaitFor(
      [&] {
        if (!client_.canReadLine()) return false;
        reply = client_.readLine();
        return true;
      },
      kBenchTimeoutMs);
  return answered && reply == "1\n";
}

void LimitsBench::switchLimits(const OutputLimits& limits) {
  // Stored before asetus sends, or record would pair the new packet with the old limits.
  limits_ = limits;
  window_->engine().commands().setLimits(limits);
  window_->engine().asetus();
}

// The index must be 0 to 2, and the three arrays must keep the same order: 1 means sTrackBar1,
// sButton1 and Gain_2.
void LimitsBench::applyTrim(int which, int position) {
  TForm8& fineTune = window_->fineTune();
  QSlider* const sliders[] = {fineTune.TrackBar1, fineTune.sTrackBar1, fineTune.TrackBar2};
  QPushButton* const buttons[] = {fineTune.Button1, fineTune.sButton1, fineTune.Button2};
  std::int32_t* const tracked[] = {&trims_.Gain_1, &trims_.Gain_2, &trims_.Offset};
  sliders[which]->setValue(position);
  // Known before the click: the packet the click sends goes out with it.
  *tracked[which] = position;
  QTest::mouseClick(buttons[which], Qt::LeftButton);
}

SharedBlock& LimitsBench::remoteSlots() {
  return blocks_->FGX200Data();
}

SharedBlock& LimitsBench::mailbox() {
  return blocks_->MXS200Data();
}

std::string LimitsBench::presetsPath() const {
  return QFile::encodeName(folders_.settings + "/FGX01-presets.ini").toStdString();
}

void LimitsBench::record(const std::vector<std::uint8_t>& bytes) {
  if (!isLevelPacket(bytes)) return;
  sent_.push_back({bytes, limits_, trims_, window_->engine().state(), action_});
}

}  // namespace fgx01
