#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "core/result.h"
#include "engine/front_panel_controls.h"
#include "generator/front_panel_actions.h"
#include "generator/output_limits.h"
#include "shell/program_folders.h"

namespace fgx01 {
class Fgx200Poller;
class HidLink;
class ImageWidget;
class OutputLimitsWindow;
class SettingsFile;
class StatusNotice;
}  // namespace fgx01

class TFormx1;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class TBtnBottomDlg1_fgen;
class TForm1_fgen;
class TForm8;
class TForm900;

// The main window: the generator's front panel. Its handlers forward to the engine and add their
// effects on neighbouring controls; the window also runs start-up and shutdown. It builds its own
// controls; the objects that work with it are made around it and attached (see
// buildFrontPanel()).
class TForm1 : public QMainWindow, public fgx01::FrontPanelActions {
  Q_OBJECT

 public:
  TForm1(fgx01::HidLink& link, fgx01::ProgramFolders folders, QWidget* parent = nullptr);
  ~TForm1() override;

  // The objects made around the window, children of it; mailbox and remote may be null. Fine
  // Tune and Wave Sequence are made on first use, by these functions.
  struct Windows {
    TForm1_fgen* engine = nullptr;
    std::function<TForm8*()> makeFineTune;
    TBtnBottomDlg1_fgen* sweepToggle = nullptr;
    std::function<TForm900*()> makeWaveSequence;
    TFormx1* mailbox = nullptr;
    fgx01::Fgx200Poller* remote = nullptr;
  };
  void attach(const Windows& windows);

  // The controls the engine object reads and writes.
  fgx01::FrontPanelControls frontPanelControls();

  TForm1_fgen& engine() { return *engine_; }
  fgx01::HidLink& link() { return link_; }
  fgx01::SettingsFile& settings() { return *settings_; }
  int skinNumber() const { return skinNumber_; }

  // Null until first used: fineTune() and waveSequence() make them.
  TForm8* Form8 = nullptr;                // "Fine Tune"
  TForm900* Form900 = nullptr;            // "Wave Sequence"
  TFormx1* Formx1 = nullptr;              // hidden "MXS-I/O" mailbox poller
  fgx01::Fgx200Poller* Remote = nullptr;  // "FGX200Data" poller with its Timer5

  QTimer Timer3;
  QTimer Timer91;

  // Front-panel handlers.
  void GrSpeedButton11Click();
  void GrSpeedButton12Click();
  void GrSpeedButton13Click();
  void GrSpeedButton14Click();
  void GrSpeedButton3Click();
  void GrSpeedButton4Click();
  void GrSpeedButton5Click();
  void GrSpeedButton6Click();
  void GrSpeedButton7Click();
  void GrSpeedButton8Click();
  void GrSpeedButton9Click();
  void GrSpeedButton10Click();
  void StopSweepClick();
  void F1Click();
  void WaveSequence2Click();
  void FunctionGenerorHelp1Click();
  void About2Click();
  // Stores the choice at once and asks for the server to be started or stopped.
  void ScpiServerItemClick();
  void Timer91Timer();

  // The front panel's actions for the sequence runner and remote control.
  int rangeCode() const override;
  void pressRange(int rangeCode, std::optional<double> carriedFrequency) override;
  void selectRange(int rangeCode) override;
  void setWaveformButton(fgx01::WaveformKind waveform, bool down) override;
  void switchOutputOff() override;
  void leaveSweepMode() override;
  void showRemoteSweep(const std::string& readoutText) override;
  void setSweepFields(double startHertz, double stopHertz, double seconds) override;
  std::string sweepFieldText(SweepField field) const override;
  void setSweepFieldText(SweepField field, const std::string& text) override;
  bool logarithmicSweep() const override;
  void setLogarithmicSweep(bool logarithmic) override;
  void startSweep() override;
  bool sweepHeld() const override;
  void holdSweep(bool held) override;
  void releaseSweepHold() override;
  void pressSweepButton() override;
  void selectLibraryWaveform() override;
  void setValues(double frequency, double offset, double amplitude) override;
  void applyNow() override;

  // The Options menu's choice of the SCPI server, stored in the settings when the user makes it.
  bool scpiServerChosen() const;
  // Shows the server off in the menu when it cannot listen; the stored choice stays.
  void showScpiServerOff();
  // The port the Options menu's server listens on, which its item names.
  void nameScpiPort(quint16 port);
  // Puts a menu of the menu bar before Help.
  void insertMenuBeforeHelp(QMenu* menu);

  // Made on first use; menus and remote commands reach the windows through these.
  TForm8& fineTune();
  TForm900& waveSequence();
  fgx01::OutputLimitsWindow& outputLimitsWindow();

  // The output limits (tform1_limits.cpp). Limits that checkLimits() refuses are refused with its
  // reason and change nothing. Others, rounded to the 10 mV the settings file keeps, hold at once:
  // a level packet goes out straight away, so an output beyond them is brought inside and the
  // panel shows the cut. They are then stored in the settings file; where that fails they still
  // hold for this run, and the failure, with the reason, is returned.
  fgx01::Result<void> setOutputLimits(const fgx01::OutputLimits& limits);
  const fgx01::OutputLimits& outputLimits() const;
  // In the status bar while the generator holds a setting that a limit cut; its description is
  // the last cut's notice.
  QLabel* limitMark() const { return limitMark_; }

  // Start-up and shutdown.
  void Timer3Timer();
  void applySkin(int number);

  // The generator plugged in and pulled out, as a watcher of the bus tells it; any other
  // generator too, since how many there are decides whether the window names its own.
  void generatorInterfaceAdded();
  void generatorInterfaceRemoved(const QByteArray& path);
  // In the status bar, always in view: whether a generator is connected (details on hover).
  // While the bus lists more than one generator, it and the window title name this one.
  QLabel* connectionStatus() const { return connectionStatus_; }
  // In the status bar: why an entry was refused or limited, or that settings will not be stored.
  fgx01::StatusNotice* statusNotice() const { return statusNotice_; }
  void showNotice(const QString& text);

 signals:
  // The user switched the SCPI server on or off in the Options menu.
  void scpiServerRequested(bool on);
  // The start-up probe has searched the bus: from here on a watcher of the bus reports changes.
  void probeDone();
  // The close sequence has run (close command sent, settings stored): the program ends now.
  void closeSequenceDone();
  // The close sequence begins: from here on nothing but the close command may reach the
  // generator, so the ways in stop taking commands.
  void closeSequenceStarted();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFrequencyGroup(QWidget* client);
  void buildOutputGroup(QWidget* client);
  void buildSweepPanel();
  void buildWaveformButtons(QWidget* client);
  void buildMenu();
  void wireControls();
  // Focus, tab order and the window's keys (keyboard_access.cpp).
  void buildKeyboardAccess();
  void openEntryByKey(void (TForm1_fgen::*open)(), QLineEdit* entry);
  // F1: the help topic of the program's window that is active.
  void showHelpForActiveWindow();
  // Names and descriptions for screen readers (accessible_names.cpp).
  void nameControls();
  // The private controls' object names (tform1.cpp).
  void giveObjectNames();
  // The sliders' values in hertz and volts for assistive technology (slider_scales.cpp).
  void scaleSliders();
  // One row per range button, in the panel's order ("1M" first). The caption and the spoken
  // name come from the range's row in the range table (generator/frequency_range.h).
  struct RangeButton {
    int rangeCode;
    QToolButton* TForm1::*button;
    void (TForm1::*click)();
    void (TForm1_fgen::*select)();  // the engine's operation for the range
    QRect geometry;
    bool shown;  // "0.5Hz" and "0.05Hz" are reached by remote control only
  };
  static const std::array<RangeButton, 8> kRangeButtons;
  // The row of a range code; codes outside 1..8 give nullptr.
  static const RangeButton* rangeButton(int rangeCode);
  // The handler's own row: presses its button alone and selects its range in the engine.
  void clickRangeButton(void (TForm1::*click)());
  void pressRangeButton(QToolButton* button);
  QLineEdit* sweepFieldEdit(SweepField field) const;
  void pressWaveformButton(QToolButton* button);
  void releaseWaveformButtons(bool sweepToo);
  void enableSweepControls(bool sweeping);
  bool keepOpenedEntrySelected(QObject* watched, QEvent* event);
  void FormCreate();
  void FormClose();
  fgx01::Result<void> storeSettings();
  void stopEveryTimer();
  void buildStatusBar();
  void showConnection();
  void tellUnwritableSettings();
  // At start, with the calibration trims: the stored limits, off where they are damaged.
  void readOutputLimits();
  void showLimitCut(const QString& text);
  void hideLimitMark();

  // The controls, which only the window itself works with: other objects use the window's
  // actions. Each carries its name as its object name, by which tests and inspection tools find
  // it.

  // Front panel.
  fgx01::ImageWidget* Image5;
  QLineEdit* Edit1;
  QSlider* TrackBar4;
  QWidget* Panel7;
  QToolButton* GrSpeedButton3;
  QToolButton* GrSpeedButton4;
  QToolButton* GrSpeedButton5;
  QToolButton* GrSpeedButton6;
  QToolButton* GrSpeedButton7;
  QToolButton* GrSpeedButton8;
  QToolButton* GrSpeedButton9;
  QToolButton* GrSpeedButton10;
  QToolButton* GrSpeedButton11;
  QToolButton* GrSpeedButton12;
  QToolButton* GrSpeedButton13;
  QToolButton* GrSpeedButton14;
  fgx01::ImageWidget* Image6;
  fgx01::ImageWidget* Image8;
  fgx01::ImageWidget* Image7;
  fgx01::ImageWidget* Image2;
  QLineEdit* Edit7;
  QLineEdit* Edit6;
  QLineEdit* Edit8;
  QSlider* TrackBar7;
  QSlider* TrackBar6;

  // Sweep panel.
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit9;
  QRadioButton* Lin;
  QRadioButton* Log;
  QProgressBar* Bar1;
  QPushButton* StartSweep;
  QPushButton* StopSweep;

  // Menu.
  QAction* FineTune;
  std::array<QAction*, 8> SkinItems{};
  QAction* WaveSequence2;
  QAction* ScpiServerItem;  // on: the SCPI server listens on 127.0.0.1 at the port it names
  QAction* OutputLimitsItem;
  QAction* Contents;

  // Groups, frames and the other menu items.
  QGroupBox* GroupBox2;
  QWidget* Panel6;
  QWidget* Panel8;
  QWidget* Panel9;
  fgx01::ImageWidget* Image9;
  QLineEdit* Edit5;
  QGroupBox* GroupBox3;
  QWidget* Panel11;
  QWidget* Panel12;
  QWidget* Panel13;
  QWidget* Panel14;
  QLabel* Label29;
  QLabel* Label36;
  QAction* Exit;
  QMenu* Skins;
  QAction* UpdateLink;
  QAction* SupportLink;
  QAction* About2;

  fgx01::HidLink& link_;
  fgx01::ProgramFolders folders_;
  std::unique_ptr<fgx01::SettingsFile> settings_;
  int skinNumber_ = 1;
  int startupTicks_ = 0;
  bool closed_ = false;
  bool calibrationRead_ = false;
  QMenu* helpMenu_ = nullptr;
  QLabel* connectionStatus_ = nullptr;
  fgx01::StatusNotice* statusNotice_ = nullptr;
  QLabel* limitMark_ = nullptr;
  fgx01::OutputLimitsWindow* outputLimitsWindow_ = nullptr;
  TBtnBottomDlg1_fgen* sweepToggle_ = nullptr;
  TForm1_fgen* engine_ = nullptr;
  std::function<TForm8*()> makeFineTune_;
  std::function<TForm900*()> makeWaveSequence_;
};
