#pragma once

#include <QHostAddress>
#include <QObject>
#include <string>

#include "core/result.h"
#include "scpi/scpi_instrument.h"
#include "scpi/scpi_server.h"
#include "settings/preset_store.h"

class TForm1;

namespace fgx01 {

class HidLink;

// SCPI for the main window: the instrument that runs the commands on the panel, with the presets
// of *SAV and *RCL, and the server, which the Options menu switches on and off.
class ScpiService : public QObject {
  Q_OBJECT

 public:
  ScpiService(TForm1& window, HidLink& link, ScpiInstrument::LibraryLoader loadLibrary,
              PresetStore& presets, ScpiInstrument::SerialNumber serialNumber);

  // The program's instance number among the programs of this user (1 until told): the Options
  // menu's server listens on that instance's default port, which the menu item names.
  void serveInstance(int instance);
  quint16 menuPort() const { return ScpiServer::defaultPort(instance_); }

  // At start: listens where the command line says, or, without it, on 127.0.0.1 and the menu's
  // port when the Options menu item was left on (a failure then is told in a box and the item
  // goes off). Where it listens is shown in the window unless it is the first program's usual
  // place.
  Result<quint16> listen(const QHostAddress& address, quint16 port);
  void startFromMenuChoice();

  ScpiServer& server() { return server_; }

 private:
  void menuChoice(bool on);
  void tellListening(const QHostAddress& address, quint16 port);

  TForm1& window_;
  ScpiInstrument instrument_;
  ScpiServer server_;
  int instance_ = 1;
};

}  // namespace fgx01
