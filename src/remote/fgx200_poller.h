#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

namespace fgx01 {

class FrontPanelActions;
class SharedBlock;

// Polls "FGX200Data" every 50 ms and turns what another program wrote there into the front
// panel's own actions: the same buttons, the same engine operations, the same packets.
class Fgx200Poller : public QObject {
  Q_OBJECT

 public:
  // loadLibrary loads the named library waveform into the tables and tells whether it could.
  Fgx200Poller(SharedBlock& block, FrontPanelActions& panel,
               std::function<bool(const QString&)> loadLibrary, QObject* parent = nullptr);

  void Timer5Timer();

  QTimer Timer5;
  QString LibraryFileName;

 private:
  void pollDirect(std::int32_t frequency, std::int32_t amplitude, std::int32_t offset);
  void applyFunction(int function, double hertz, double amplitude, double offset, double stopHertz,
                     double seconds);
  void releaseFunction(std::int32_t function);

  SharedBlock& block_;
  FrontPanelActions& panel_;
  std::function<bool(const QString&)> loadLibrary_;

  std::array<std::int32_t, 3> directMemory_{};    // frequency, amplitude, offset slots
  std::array<std::int32_t, 4> functionMemory_{};  // function, frequency, amplitude, offset slots
  std::int32_t previousControlWord_ = 0;
};

}  // namespace fgx01
