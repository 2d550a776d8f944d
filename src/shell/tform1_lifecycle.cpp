#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "device/generator_listing.h"
#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "settings/settings_file.h"
#include "shell/settings_not_stored.h"
#include "shell/skins.h"
#include "shell/tform1.h"
#include "widgets/log_categories.h"
#include "widgets/user_dialogs.h"
#include "widgets/window_placement.h"
#include "windows/fgx200_poller.h"
#include "windows/tform8.h"
#include "windows/tform900.h"
#include "windows/tformx1.h"

using namespace fgx01;

namespace {

const char* const kPositionSection = "ScopeMainForm";
const char* const kMenuSection = "Menu";
const char* const kCalibrationSection = "Calibration";
const char* const kScpiSection = "SCPI";
constexpr int kStartupTicks = 3;

}  // namespace

void TForm1::FormCreate() {
  skinNumber_ = 1;
  QDir().mkpath(folders_.settings);
  settings_ = std::make_unique<SettingsFile>(
      QDir(folders_.settings).filePath(QStringLiteral("FGX01.ini")).toStdString());
  SettingsFile& ini = *settings_;
  const Result<void> usable = ini.check();
  if (!usable) {
    userDialogs().warning(
        this, QStringLiteral("FGX01"),
        QStringLiteral("The settings file %1 cannot be used (%2): the program starts with its "
                       "defaults and will not store its settings.")
            .arg(QFile::decodeName(ini.path().c_str()), QString::fromStdString(usable.reason())));
  } else {
    tellUnwritableSettings();
  }
  // Each stored number falls back to the window's own; the window is then kept whole on a
  // screen and never smaller than its content (controls, menu and status bars), since the file
  // may hold anything.
  const int top = ini.readInteger(kPositionSection, "Top", y());
  const int left = ini.readInteger(kPositionSection, "Left", x());
  const int storedWidth = ini.readInteger(kPositionSection, "Width", width());
  const int storedHeight = ini.readInteger(kPositionSection, "Height", height());
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back(screen->availableGeometry());
  }
  const QRect shown = placeWindow(left, top, storedWidth, storedHeight, minimumSizeHint(), screens);
  move(shown.topLeft());
  resize(shown.size());
  skinNumber_ = ini.readInteger(kMenuSection, "Skin", 1);
  ScpiServerItem->setChecked(ini.readInteger(kScpiSection, "Enabled", 0) == 1);
  applySkinLook(kDesignTimeSkin);
  startupTicks_ = 0;
  Timer3.start();
}

// A file that can be read but not written still gives its settings; that this run's changes
// will not be kept is told once, where it does not stop the user: the status bar and stderr.
void TForm1::tellUnwritableSettings() {
  const Result<void> writable = settings_->checkWritable();
  if (writable) return;
  const QString text = QStringLiteral("Settings will not be stored: %1 cannot be written (%2)")
                           .arg(QFile::decodeName(settings_->path().c_str()),
                                QString::fromStdString(writable.reason()));
  showNotice(text);
  qCCritical(lcSettings).noquote() << text;
}

void TForm1::Timer3Timer() {
  if (++startupTicks_ < kStartupTicks) return;
  Timer3.stop();
  CalibrationTrims& trims = engine_->state().trims;
  trims.Offset = settings_->readInteger(kCalibrationSection, "Offset", trims.Offset);
  trims.Gain_1 = settings_->readInteger(kCalibrationSection, "Gain_1", trims.Gain_1);
  trims.Gain_2 = settings_->readInteger(kCalibrationSection, "Gain_2", trims.Gain_2);
  calibrationRead_ = true;
  if (Form8 != nullptr) Form8->showTrims();
  readOutputLimits();
  applySkin(skinNumber_);
  link_.test0();
  emit probeDone();
  // A click or a remote command before the probe changed the panel while nothing could be sent.
  if (link_.state() == LinkState::Connected && engine_->commands().heldBack()) {
    engine_->sendPanelState();
  }
  const QPoint boxCorner = frameGeometry().topLeft() + QPoint(63, 100);
  if (link_.notConnected()) {
    userDialogs().information(this, QStringLiteral("No FGX01 connected."), boxCorner);
  } else if (link_.lastOpenResult().unavailable) {
    const UsbOpenResult& found = link_.lastOpenResult();
    userDialogs().warning(
        this, QStringLiteral("Warning"),
        QStringLiteral("The FGX01 was found at %1 but cannot be opened:\n%2\n\n%3\n\n"
                       "Until then the program runs in demonstration mode.")
            .arg(QString::fromStdString(found.path), QString::fromStdString(found.error),
                 QString::fromLatin1(kUdevAccessAdvice)));
  }
  // A generator plugged in while a box was open has been taken up already.
  if (link_.state() != LinkState::Connected) engine_->state().demoMode = true;
  startupTicks_ = 0;
}

void TForm1::ScpiServerItemClick() {
  const bool on = ScpiServerItem->isChecked();
  const Result<void> stored = settings_->writeInteger(kScpiSection, "Enabled", on ? 1 : 0);
  if (!stored) {
    userDialogs().warning(this, QStringLiteral("FGX01"),
                          QStringLiteral("The choice cannot be stored in %1: %2")
                              .arg(QFile::decodeName(settings_->path().c_str()),
                                   QString::fromStdString(stored.reason())));
  }
  emit scpiServerRequested(on);
}

bool TForm1::scpiServerChosen() const {
  return ScpiServerItem->isChecked();
}

void TForm1::showScpiServerOff() {
  ScpiServerItem->setChecked(false);
}

void TForm1::nameScpiPort(quint16 port) {
  ScpiServerItem->setText(QStringLiteral("S&CPI Server on Port %1").arg(port));
}

void TForm1::applySkin(int number) {
  if (number < 1 || number > static_cast<int>(SkinItems.size())) return;
  skinNumber_ = number;
  for (std::size_t i = 0; i < SkinItems.size(); ++i) {
    SkinItems[i]->setChecked(static_cast<int>(i) + 1 == number);
  }
  applySkinLook(number);
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  closed_ = true;
  FormClose();
  // Also when the window was hidden by remote control, which no window-closed rule would see.
  emit closeSequenceDone();
}

void TForm1::stopEveryTimer() {
  Timer3.stop();
  Timer91.stop();
  engine_->Timer8().stop();
  if (Remote != nullptr) Remote->Timer5.stop();
  if (Formx1 != nullptr) Formx1->FastTimer1.stop();
  if (Form900 != nullptr) {
    Form900->Timer1.stop();
    Form900->FastTimer1.stop();
    Form900->Timer3.stop();
  }
}

TForm8& TForm1::fineTune() {
  if (Form8 == nullptr) {
    Form8 = makeFineTune_();
    // Made after the probe, it shows the trims the probe read, as one made at start would.
    if (calibrationRead_) Form8->showTrims();
  }
  return *Form8;
}

TForm900& TForm1::waveSequence() {
  if (Form900 == nullptr) Form900 = makeWaveSequence_();
  return *Form900;
}

void TForm1::FormClose() {
  // Nothing may reach the generator after the close command; a box below runs its own event
  // loop, in which these timers would otherwise go on.
  emit closeSequenceStarted();
  stopEveryTimer();
  engine_->FormClose();
  // Closed by a signal or a logout, the boxes have ended: the text goes to stderr, and the
  // settings file's own report to the diagnostics.
  if (const Result<void> stored = storeSettings(); !stored) {
    userDialogs().error(this, QStringLiteral("FGX01"),
                        settingsNotStoredText(settings_->path(), stored.reason()));
  }
  settings_.reset();
}

Result<void> TForm1::storeSettings() {
  SettingsFile& ini = *settings_;
  const bool normal =
      (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) ==
      Qt::WindowNoState;
  struct Value {
    const char* section;
    const char* key;
    int value;
  };
  std::vector<Value> values;
  if (normal) {
    values.insert(values.end(), {{kPositionSection, "Top", y()},
                                 {kPositionSection, "Left", x()},
                                 {kPositionSection, "Width", width()},
                                 {kPositionSection, "Height", height()}});
  }
  values.push_back({kMenuSection, "Skin", skinNumber_});
  // Trims never read (a close within the first ticks) must not replace the stored ones.
  if (calibrationRead_) {
    const CalibrationTrims& trims = engine_->state().trims;
    values.insert(values.end(), {{kCalibrationSection, "Offset", trims.Offset},
                                 {kCalibrationSection, "Gain_1", trims.Gain_1},
                                 {kCalibrationSection, "Gain_2", trims.Gain_2}});
  }
  // The first failure ends the writing: the values after it are not stored.
  for (const Value& stored : values) {
    if (Result<void> written = ini.writeInteger(stored.section, stored.key, stored.value);
        !written) {
      return written;
    }
  }
  return {};
}
