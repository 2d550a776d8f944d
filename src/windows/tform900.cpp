#include "windows/tform900.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <algorithm>
#include <utility>

#include "core/safe_file.h"
#include "generator/front_panel_actions.h"
#include "waveforms/sequence_step.h"
#include "widgets/user_dialogs.h"
#include "widgets/window_placement.h"

using namespace fgx01;

namespace {

constexpr int kIdleIntervalMs = 50;
constexpr int kCountdownIntervalMs = 1000;
constexpr int kFocusIntervalMs = 500;

constexpr int kColumnWidth = 60;  // the TAB stop of Memo1, so that the headers stand above
constexpr int kMemoLeft = 8;
constexpr int kMemoTop = 24;
constexpr int kColumnLeft = kMemoLeft + 5;
constexpr int kButtonLeft = 322;

// A sequence file larger than this is refused: a step is one short line (only its first 100
// characters are read), and the text area takes some tens of bytes for every line it holds and
// lays a long line out whole, dozens of bytes a character. Within these limits the loaded text
// stays within a few tens of megabytes and opens in a fraction of a second.
constexpr std::uint64_t kSequenceFileByteLimit = 1024 * 1024;
constexpr qsizetype kSequenceLineLimit = 1000;
constexpr qsizetype kSequenceLineCountLimit = 100000;

const char* const kWindowTitle = "Wave Sequence";
const char* const kFileFilter = "Text file (*.txt);;All files (*)";
const char* const kDefaultContents =
    "1\t1000\t0\t10\t10\n"
    "2\t200\t2.5\t5\t10\n"
    "3\t100\t-2.5\t5\t10\n"
    "\n\n\n";

QLabel* label(QWidget* parent, const QString& text, QPoint at) {
  auto* caption = new QLabel(text, parent);
  caption->move(at);
  caption->adjustSize();
  return caption;
}

QPushButton* commandButton(QWidget* parent, const QString& caption, int top) {
  auto* push = new QPushButton(caption, parent);
  push->setGeometry(kButtonLeft, top, 81, 25);
  return push;
}

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), otherwise
// Latin-1, so that files written by older Windows programs in a single-byte code page still show.
QString decodeSequenceFile(const QByteArray& bytes) {
  // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

// The lines of a text with LF, CR LF or CR line ends. A line end after the last line starts no
// further line; an empty text is one empty line.
QStringList splitLines(const QString& text) {
  QStringList lines;
  QString current;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines << current;
      current.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.isEmpty() || lines.isEmpty()) lines << current;
  return lines;
}

// The file dialogs here cannot add an extension themselves: a new name without one gets ".txt".
QString withDefaultExtension(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().isEmpty() && !info.exists()) return path + QStringLiteral(".txt");
  return path;
}

}  // namespace

// A dialog-type window of the main window: X window managers keep a window in front of the one
// it is transient for only when its type is a dialog (or a tool), and let other programs, such as
// the help viewer its F1 starts, come in front of it.
TForm900::TForm900(FrontPanelActions& panel, QWidget* parent)
    : QMainWindow(parent, Qt::Dialog), panel_(panel) {
  setWindowTitle(QString::fromLatin1(kWindowTitle));
  setGeometry(272, 101, 414, 268);
  // The controls are placed by hand: the window cannot be made so small that it cuts them.
  auto* client = new HandPlacedClient(this);
  setCentralWidget(client);
  buildControls(client);
  buildMenu();
  buildKeyboardAccess();

  clock_.start();
  Timer1.setTimerType(Qt::PreciseTimer);
  setTimer1Interval(kIdleIntervalMs);
  FastTimer1.setTimerType(Qt::PreciseTimer);
  FastTimer1.setInterval(kCountdownIntervalMs);
  Timer3.setInterval(kFocusIntervalMs);
  connect(&Timer1, &QTimer::timeout, this, &TForm900::Timer1Timer);
  connect(&FastTimer1, &QTimer::timeout, this, &TForm900::FastTimer1Timer);
  connect(&Timer3, &QTimer::timeout, this, &TForm900::Timer3Timer);
}

// The focus timer can only find "Next Step" visible while the window is shown: it runs only then,
// so that a hidden window costs no wake-ups. Its fixed place may lie off a small or scaled screen.
void TForm900::showEvent(QShowEvent* event) {
  Timer3.start();
  QMainWindow::showEvent(event);
  keepOnScreen(this);
}

void TForm900::hideEvent(QHideEvent* event) {
  Timer3.stop();
  QMainWindow::hideEvent(event);
}

void TForm900::buildControls(QWidget* client) {
  const char* const headers[] = {"Function", "Freq.", "Offset", "Voltage", "Time"};
  for (int i = 0; i < 5; ++i) {
    label(client, QString::fromLatin1(headers[i]), {kColumnLeft + i * kColumnWidth, 6});
  }

  Memo1 = new QPlainTextEdit(client);
  Memo1->setGeometry(kMemoLeft, kMemoTop, 305, 105);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setTabChangesFocus(false);
  Memo1->setTabStopDistance(kColumnWidth);
  Memo1->setPlainText(QString::fromLatin1(kDefaultContents));

  Button2 = commandButton(client, QStringLiteral("&Open..."), kMemoTop);
  Button1 = commandButton(client, QStringLiteral("&Run"), kMemoTop + 30);
  Button3 = commandButton(client, QStringLiteral("&Exit"), kMemoTop + 60);
  Button4 = commandButton(client, QStringLiteral("&Next Step"), kMemoTop + 90);
  Button4->hide();
  CheckBox1 = new QCheckBox(QStringLiteral("Re&peat "), client);
  CheckBox1->move(kButtonLeft, kMemoTop + 122);

  label(client, QStringLiteral("Running:"), {kMemoLeft, 136});
  const char* const units[] = {"", "Hz", "V", "Vpp", "Sec"};
  for (int i = 0; i < 5; ++i) {
    fieldLabels_[i] = label(client, QStringLiteral("0"), {kColumnLeft + i * kColumnWidth, 154});
    fieldLabels_[i]->setMinimumWidth(kColumnWidth - 4);
    if (units[i][0] != '\0') {
      label(client, QString::fromLatin1(units[i]), {kColumnLeft + i * kColumnWidth, 170});
    }
  }
  Label1 = fieldLabels_[0];
  Label2 = fieldLabels_[1];
  Label3 = fieldLabels_[2];
  Label4 = fieldLabels_[3];
  Label5 = fieldLabels_[4];

  label(client, QStringLiteral("Function: 1 - Sine, 2 - Square, 3 - Triangle"), {kMemoLeft, 194});
  label(client,
        QStringLiteral("Note: Use Tab as a separator in the data file (do not use spaces)."),
        {kMemoLeft, 212});

  connect(Button1, &QPushButton::clicked, this, &TForm900::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm900::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm900::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm900::Button4Click);
  connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) { RepeatEnabled = checked; });
}

void TForm900::buildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  SaveAs1 = file->addAction(QStringLiteral("&Save As..."));
  file->addSeparator();
  Exit1 = file->addAction(QStringLiteral("E&xit"));
  Help1 = menuBar()->addAction(QStringLiteral("&Help"));
  connect(SaveAs1, &QAction::triggered, this, &TForm900::SaveAs1Click);
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(Help1, &QAction::triggered, this, &TForm900::helpRequested);
}

void TForm900::startTimer1() {
  timer1Enabled_ = true;
  if (stepDurationMs_ > 0) Timer1.start(stepDurationMs_);
}

void TForm900::startScheduledStep() {
  timer1Enabled_ = true;
  if (stepDurationMs_ <= 0) return;
  const std::int64_t left = schedule_.add(stepDurationMs_, clock_.elapsed());
  Timer1.start(static_cast<int>(std::min<std::int64_t>(left, stepDurationMs_)));
}

void TForm900::setTimer1Interval(int ms) {
  stepDurationMs_ = ms;
  Timer1.setInterval(ms);
  // A zero interval would tick without pause; such a step holds until "Exit" instead.
  if (ms == 0) Timer1.stop();
}

void TForm900::stopTimer1() {
  timer1Enabled_ = false;
  Timer1.stop();
}

bool TForm900::idle() const {
  return Button1->isEnabled();
}

bool TForm900::waitingForNext() const {
  return !Button4->isHidden();
}

bool TForm900::repeats() const {
  return CheckBox1->isChecked();
}

void TForm900::setRepeat(bool on) {
  CheckBox1->setChecked(on);
}

void TForm900::runReportingTo(std::shared_ptr<UserDialogs> reportTo) {
  Button1Click();
  runDialogs_ = std::move(reportTo);
}

void TForm900::Button1Click() {
  runDialogs_.reset();
  Button4->hide();
  SequenceLineIndex = 0;
  StopRequested = false;
  restartSchedule_ = true;
  startTimer1();
  Button1->setEnabled(false);
  Button2->setEnabled(false);
}

void TForm900::Button3Click() {
  Button4->hide();
  StopRequested = true;
  stopTimer1();
  setTimer1Interval(kIdleIntervalMs);
  startTimer1();
}

void TForm900::Button4Click() {
  // While a step is being applied the engine lets clicks through; starting Timer1 then would
  // read the next line in the middle of this one.
  if (stepInProgress_) return;
  if (StopRequested || timer1Running()) return;
  // The steps after a wait are timed from the step that follows it.
  restartSchedule_ = true;
  startTimer1();
}

void TForm900::FastTimer1Timer() {
  --StepCountdown;
  Label5->setText(QString::number(StepCountdown));
}

void TForm900::Timer3Timer() {
  if (Button4->isVisible()) Button4->setFocus();
}

QString TForm900::memoLine(int index) const {
  // Without word wrap, every block of the text area is one line.
  return Memo1->document()->findBlockByNumber(index).text();
}

void TForm900::Timer1Timer() {
  const bool outerStep = stepInProgress_;
  stepInProgress_ = true;
  runTick();
  stepInProgress_ = outerStep;
}

void TForm900::runTick() {
  stopTimer1();
  FastTimer1.stop();
  if (StopRequested) {
    Stop();
    return;
  }
  if (restartSchedule_) {
    schedule_.restart(clock_.elapsed());
    restartSchedule_ = false;
  }
  // With Repeat the first line follows the last within the same tick, so at most two lines are
  // read here; an empty first line ends the list for good.
  for (;;) {
    const StepLine step = readStepLine(memoLine(SequenceLineIndex).toStdU16String());
    ++SequenceLineIndex;
    if (step.kind != StepLineKind::EndOfList) {
      playStep(step);
      return;
    }
    --SequenceLineIndex;
    if (!(RepeatEnabled && SequenceLineIndex > 0)) break;
    SequenceLineIndex = 0;
  }
  Stop();
}

void TForm900::warnLine(const QString& text) {
  // Held here: while a box is open the run may end and let go of its dialogs.
  const std::shared_ptr<UserDialogs> reportTo = runDialogs_;
  (reportTo ? *reportTo : userDialogs()).warning(this, QStringLiteral("Warning"), text);
  Stop();
}

void TForm900::showFields(const StepLine& step) {
  for (std::size_t i = 0; i < fieldLabels_.size(); ++i) {
    fieldLabels_[i]->setText(QString::fromStdU16String(step.fields[i]));
  }
}

void TForm900::playStep(const StepLine& step) {
  const QString lineNumber = QString::number(SequenceLineIndex);
  if (step.kind == StepLineKind::MissingSeparator) {
    warnLine(QStringLiteral("Missing data or missing separator (Tab) on the line ") + lineNumber +
             QStringLiteral(" of the input data."));
    return;
  }
  showFields(step);
  const QString error =
      QStringLiteral("Error on line ") + lineNumber + QStringLiteral(" of the input data.");
  if (step.kind == StepLineKind::NotANumber) {
    warnLine(error);
    return;
  }
  if (step.kind == StepLineKind::SquareTooFast) {
    warnLine(error + QStringLiteral("\rSquare wave maximum frequency is 100kHz."));
    return;
  }

  const StepValues& values = step.values;
  if (isBasicWaveformCode(values.functionCode)) panel_.switchOutputOff();
  if (const auto range = rangeCodeForStepFrequency(values.frequency)) {
    panel_.pressRange(*range, storedFrequencySetting(values.frequency));
  }
  const ClampedStep clamped = clampStepValues(values);
  const long double frequency = frequencyInRangeUnit(clamped.frequency, panel_.rangeCode());
  panel_.setValues(static_cast<double>(frequency), static_cast<double>(clamped.offset),
                   static_cast<double>(clamped.voltage));
  panel_.setWaveformButton(static_cast<WaveformKind>(playedWaveformCode(values.functionCode)),
                           true);

  if (const auto interval = stepIntervalMs(values.time)) setTimer1Interval(*interval);
  if (StopRequested) setTimer1Interval(kIdleIntervalMs);
  if (values.time != 0) {
    Button4->hide();
    if (StopRequested) {
      startTimer1();
    } else {
      startScheduledStep();
    }
    StepCountdown = stepCountdown(values.time);
    FastTimer1.start();
  } else {
    Button4->show();
    Button4->setFocus();
    setTimer1Interval(kIdleIntervalMs);
    StepCountdown = 0;
  }
}

void TForm900::Stop() {
  panel_.switchOutputOff();
  for (QLabel* field : fieldLabels_) field->setText(QStringLiteral("0"));
  Button1->setEnabled(true);
  Button2->setEnabled(true);
  stopTimer1();
  FastTimer1.stop();
  setTimer1Interval(kIdleIntervalMs);
  Button4->hide();
  runDialogs_.reset();
}

void TForm900::setFileTitle(const QString& path) {
  setWindowTitle(QString::fromLatin1(kWindowTitle) + QStringLiteral(" - ") +
                 QFileInfo(path).fileName());
}

void TForm900::Button2Click() {
  openWith(userDialogs());
}

void TForm900::openWith(UserDialogs& boxes) {
  Button4->hide();
  const QString chosen = boxes.openFileName(this, QString(), QString::fromLatin1(kFileFilter));
  if (chosen.isEmpty()) return;
  const QString path = withDefaultExtension(chosen);
  Memo1->clear();
  SequenceFileName = path;
  // Only a regular file of bounded size: a FIFO would hang the window, a device flood it.
  const Result<std::string, FileProblem> bytes =
      readRegularFile(QFile::encodeName(path).toStdString(), kSequenceFileByteLimit);
  if (!bytes) {
    boxes.error(
        this, QStringLiteral("FGX01"),
        QStringLiteral("Cannot read %1: %2").arg(path, QString::fromStdString(bytes.reason())));
    return;
  }
  const QStringList lines = splitLines(decodeSequenceFile(QByteArray::fromStdString(*bytes)));
  if (lines.size() > kSequenceLineCountLimit) {
    boxes.error(this, QStringLiteral("FGX01"),
                QStringLiteral("Cannot read %1: it has more than %2 lines")
                    .arg(path)
                    .arg(kSequenceLineCountLimit));
    return;
  }
  for (qsizetype line = 0; line < lines.size(); ++line) {
    if (lines[line].size() <= kSequenceLineLimit) continue;
    boxes.error(this, QStringLiteral("FGX01"),
                QStringLiteral("Cannot read %1: line %2 is longer than %3 characters")
                    .arg(path)
                    .arg(line + 1)
                    .arg(kSequenceLineLimit));
    return;
  }
  Memo1->setPlainText(lines.join(u'\n'));
  setFileTitle(path);
}

void TForm900::SaveAs1Click() {
  if (saveDialogFileName_.isEmpty()) saveDialogFileName_ = SequenceFileName;
  const QString chosen =
      userDialogs().saveFileName(this, saveDialogFileName_, QString::fromLatin1(kFileFilter));
  if (chosen.isEmpty()) return;
  const QString path = withDefaultExtension(chosen);
  saveDialogFileName_ = path;

  QByteArray bytes;
  const QTextDocument* document = Memo1->document();
  // An empty text area is an empty file, which reads back as one empty line.
  if (!document->isEmpty()) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      bytes += block.text().toUtf8();
      bytes += '\n';
    }
  }
  QSaveFile file(path);
  if (!(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())) {
    userDialogs().error(this, QStringLiteral("FGX01"),
                        QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return;
  }
  SequenceFileName = path;
  setFileTitle(path);
}

void TForm900::closeEvent(QCloseEvent* event) {
  setWindowTitle(QString::fromLatin1(kWindowTitle));
  if (stepInProgress_) {
    // Closed from inside a step: the step ends with Timer1 at 50 ms, whose tick stops.
    Button3Click();
  } else if (timer1Running()) {
    Button3Click();
    while (timer1Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  event->accept();
}
