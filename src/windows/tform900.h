#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>

#include "waveforms/step_schedule.h"

namespace fgx01 {
class FrontPanelActions;
struct StepLine;
class UserDialogs;
}  // namespace fgx01

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Wave Sequence": a table of steps, one per line of Memo1, played one after the other through
// the front panel's own actions. Not modal, in front of the main window; it lives as long as the
// main window and keeps its text while closed.
class TForm900 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm900(fgx01::FrontPanelActions& panel, QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QPushButton* Button1;  // "Run"
  QPushButton* Button2;  // "Open..."
  QPushButton* Button3;  // "Exit"
  QPushButton* Button4;  // "Next Step"
  QCheckBox* CheckBox1;  // "Repeat "
  QLabel* Label1;        // the step being played: Function, Freq., Offset, Voltage, Time
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QAction* SaveAs1;
  QAction* Exit1;
  QAction* Help1;

  // Steps the sequence, one line per tick; stopped at the start of every tick.
  QTimer Timer1;
  // Counts StepCountdown down once a second.
  QTimer FastTimer1;
  // Keeps the keyboard focus on "Next Step" while it is shown.
  QTimer Timer3;

  int SequenceLineIndex = 0;
  bool StopRequested = true;
  bool RepeatEnabled = false;
  int StepCountdown = 0;
  QString SequenceFileName = QStringLiteral("noname.txt");

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void SaveAs1Click();
  void Timer1Timer();
  void FastTimer1Timer();
  void Timer3Timer();

  // The run's state, for those that drive the window from elsewhere (SCPI). Idle: no run, "Run"
  // and "Open..." may be used.
  bool idle() const;
  // A step without a time holds the run until "Next Step".
  bool waitingForNext() const;
  // The number of the next line to play, from 0.
  int currentLine() const { return SequenceLineIndex; }
  bool repeats() const;
  // The "Repeat " tick box.
  void setRepeat(bool on);
  // "Run" for work that no person answers: the boxes of this run go to reportTo, not to the user
  // (whose boxes meanwhile still reach the user). "Run" clicked by the user reports to the user.
  void runReportingTo(std::shared_ptr<fgx01::UserDialogs> reportTo);
  // "Open...", the file dialog and the boxes answered by boxes.
  void openWith(fgx01::UserDialogs& boxes);

  // Timer1 counts as running from its start until a tick or a stop, also while a step with a
  // zero duration holds it without ticks.
  bool timer1Running() const { return timer1Enabled_; }
  // How long the step being held lasts (Timer1's interval by the step's time). Timer1 itself waits
  // only for what is left of it on the sequence's schedule.
  int stepDurationMs() const { return stepDurationMs_; }

 signals:
  // The Help menu: open the help topic of this window.
  void helpRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildControls(QWidget* client);
  void buildMenu();
  void buildKeyboardAccess();
  void startTimer1();
  void startScheduledStep();
  void stopTimer1();
  void setTimer1Interval(int ms);
  void runTick();
  void playStep(const fgx01::StepLine& step);
  void showFields(const fgx01::StepLine& step);
  void warnLine(const QString& text);
  QString memoLine(int index) const;
  void Stop();
  void setFileTitle(const QString& path);

  fgx01::FrontPanelActions& panel_;
  std::array<QLabel*, 5> fieldLabels_{};
  bool timer1Enabled_ = false;
  int stepDurationMs_ = 0;
  fgx01::StepSchedule schedule_;
  QElapsedTimer clock_;
  bool restartSchedule_ = true;
  bool stepInProgress_ = false;
  QString saveDialogFileName_;
  // Where the boxes of the run go; none: the user's boxes.
  std::shared_ptr<fgx01::UserDialogs> runDialogs_;
};
