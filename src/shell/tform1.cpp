/*
 * Builds the front panel from hand-set coordinates and passes what the user does on it to the
 * engine, whose state object holds the generator's settings. The constructor creates the controls,
 * then wires, names and scales them; attach supplies the engine and the other windows afterwards.
 * Handlers use those pointers without a check, so attach has to come before the first event that
 * reaches a control. Code that drives the panel, such as remote control, comes in through methods
 * that either run the same click handlers as the user or set buttons and state directly. Both ways
 * share the checked state of the buttons and the engine's state, so the order of setting and
 * calling matters in each method.
 */
#include "shell/tform1.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <utility>

#include "core/number_format.h"
#include "engine/tform1_fgen.h"
#include "generator/frequency_range.h"
#include "settings/settings_file.h"
#include "shell/about_box.h"
#include "shell/entry_guard.h"
#include "shell/help_viewer.h"
#include "shell/output_limits_window.h"
#include "shell/panel_accessibles.h"
#include "shell/panel_text.h"
#include "widgets/image_widget.h"
#include "widgets/window_placement.h"
#include "windows/sweep_toggle.h"
#include "windows/tform8.h"
#include "windows/tform900.h"

using namespace fgx01;

namespace {

// Both Enter keys reach the engine's key handlers as this one code; other keys arrive with their
// Qt key value.
constexpr int kEnterKey = 13;
// The entry boxes' own look, which every skin leaves alone; a disabled one dims its text, since
// the sheet replaces the palette that would otherwise show it.
const char* const kEntryLook = "QLineEdit { color: silver; background: black; }";
const char* const kDisabledEntryLook = "QLineEdit:disabled { color: #6e6e6e; }";
// The volt marks beside the preview are smaller than the panel's text, so "+2.5" fits between
// the group's frame and the preview.
constexpr int kScaleMarkPixels = 10;
const char* const kUpdateAddress = "https://www.brastel.example/support/";
const char* const kSupportAddress = "https://forum.brastel.example/";

// A bevel of 0 gives a borderless container; a larger one is the border's line width. The parent
// owns the frame.
QFrame* panel(QWidget* parent, QRect geometry, QFrame::Shadow shadow, int bevel) {
  auto* frame = new QFrame(parent);
  frame->setGeometry(geometry);
  frame->setFrameShape(bevel > 0 ? QFrame::Panel : QFrame::NoFrame);
  frame->setFrameShadow(shadow);
  frame->setLineWidth(bevel);
  return frame;
}

// Qt changes the checked state of a checkable button before it emits clicked, so the click
// handlers read isChecked as the new state. Qt does not release the neighbours by itself here; for
// the waveform buttons pressWaveformButton does that.
QToolButton* speedButton(QWidget* parent, const QString& caption, QRect geometry) {
  auto* button = new QToolButton(parent);
  markOneOfMany(button);
  button->setText(caption);
  button->setCheckable(true);
  button->setGeometry(geometry);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// No layout manages these captions, so adjustSize has to fit the label to its text.
QLabel* label(QWidget* parent, const QString& text, QPoint at) {
  auto* caption = new QLabel(text, parent);
  caption->move(at);
  caption->adjustSize();
  return caption;
}

// The sheet sets colours alone, so size and weight go through the font. A caller that sets another
// sheet later replaces both rules, as Edit5 does to drop the dimmed look.
QLineEdit* entryBox(QWidget* parent, QRect geometry, int pixelSize, bool bold) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(geometry);
  QFont font = edit->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  edit->setFont(font);
  edit->setStyleSheet(QString::fromLatin1(kEntryLook) + QString::fromLatin1(kDisabledEntryLook));
  return edit;
}

QSlider* slider(QWidget* parent, Qt::Orientation orientation, QRect geometry, int maximum,
                int position, int tickInterval) {
  auto* bar = new QSlider(orientation, parent);
  markScaledSlider(bar);
  bar->setGeometry(geometry);
  // The range goes in before the position because QSlider clamps a value to its current range.
  // With the default maximum of 99, the offset slider's start of 127 would end up as 99.
  bar->setRange(0, maximum);
  bar->setValue(position);
  bar->setTickInterval(tickInterval);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setFocusPolicy(Qt::NoFocus);
  // Vertical sliders count from the top, as on the instrument's panel.
  if (orientation == Qt::Vertical) bar->setInvertedAppearance(true);
  return bar;
}

// Uses the system's decimal separator, so values put into the sweep fields by code are written the
// way the user's system writes numbers.
QString generalText(double value) {
  return QString::fromStdString(generalFormat(value, systemDecimalSeparator()));
}

}  // namespace

// The build functions come first because the later steps use the control pointers they fill.
// Starting positions and texts are set before wireControls connects anything, so they cannot call
// into engine_, which is still unset here.
TForm1::TForm1(HidLink& link, ProgramFolders folders, QWidget* parent)
    : QMainWindow(parent), link_(link), folders_(std::move(folders)) {
  installPanelAccessibles();
  move(21, 6);
  auto* client = new HandPlacedClient(this);
  setCentralWidget(client);
  buildFrequencyGroup(client);
  buildOutputGroup(client);
  buildWaveformButtons(client);
  setPanelTextSize(client);
  buildMenu();
  buildStatusBar();
  // Sized once the menu and status bar exist, since both count towards the main window's size
  // hint.
  resize(sizeHint());
  Timer91.setInterval(100);
  Timer3.setInterval(200);
  wireControls();
  // Only the frequency entry has a second box, its unit, that belongs to it. The callback captures
  // the window and reads engine_ when an entry is cancelled, which is why it can be made before
  // attach has set the pointer.
  new EntryGuard(this, {{Edit1, Edit5}, {Edit7, nullptr}, {Edit6, nullptr}, {Edit8, nullptr}},
                 [this](QLineEdit* entry) { engine_->cancelEntry(entry); });
  buildKeyboardAccess();
  nameControls();
  giveObjectNames();
  scaleSliders();
  FormCreate();
}

// Call this once: a second call with the same engine would connect its signals again, and each
// notice would then be shown twice.
void TForm1::attach(const Windows& windows) {
  engine_ = windows.engine;
  connect(engine_, &TForm1_fgen::entryNotice, this, &TForm1::showNotice);
  connect(engine_, &TForm1_fgen::limitCut, this, &TForm1::showLimitCut);
  connect(engine_, &TForm1_fgen::limitCleared, this, &TForm1::hideLimitMark);
  makeFineTune_ = windows.makeFineTune;
  sweepToggle_ = windows.sweepToggle;
  makeWaveSequence_ = windows.makeWaveSequence;
  Formx1 = windows.mailbox;
  Remote = windows.remote;
}

// The link outlives the window: it must not tell a window that is gone.
TForm1::~TForm1() {
  link_.setListener({});
}

// Image9, Edit1 and Edit5 lie over Image5 inside the readout frame and start hidden; showing and
// hiding them switches the readout between its forms.
void TForm1::buildFrequencyGroup(QWidget* client) {
  GroupBox2 = new QGroupBox(QStringLiteral("Frequency"), client);
  GroupBox2->setGeometry(10, 8, 203, 225);

  // Both panels have the same rectangle. Widgets created later are stacked above earlier siblings,
  // so these two lie behind the slider and the range buttons.
  Panel8 = panel(GroupBox2, {4, 66, 193, 151}, QFrame::Plain, 0);
  Panel6 = panel(GroupBox2, {4, 66, 193, 151}, QFrame::Plain, 0);
  Panel6->hide();

  auto* frame = panel(GroupBox2, {17, 20, 165, 45}, QFrame::Sunken, 3);
  frame->setStyleSheet(QStringLiteral("QFrame { background: navy; }"));
  Panel9 = frame;
  // The 157 by 37 image at 4, 4 leaves an equal margin on every side: 4 + 157 + 4 = 165 and 4 + 37
  // + 4 = 45. The frame's bevel of 3 pixels therefore stays uncovered.
  Image5 = new ImageWidget({157, 37}, Panel9);
  Image5->move(4, 4);
  Image9 = new ImageWidget({157, 37}, Panel9);
  Image9->move(4, 4);
  Image9->hide();
  Edit1 = entryBox(Panel9, {8, 10, 115, 24}, 13, true);
  Edit1->hide();
  // The entry runs from x 8 to 123 and the unit box starts at 112, so the two overlap by 11
  // pixels. The unit box is created later and so lies on top.
  Edit5 = entryBox(Panel9, {112, 10, 45, 24}, 13, true);
  Edit5->setReadOnly(true);
  Edit5->setEnabled(false);
  // Disabled only so that it never takes the focus: it shows the entry's unit in the entry's look.
  Edit5->setStyleSheet(QString::fromLatin1(kEntryLook));
  Edit5->hide();

  // One position stands for a tenth of the range's bottom, as scaleSliders reports it, so 90 steps
  // span nine times the bottom: a range that starts at 1 reaches 10.
  TrackBar4 = slider(GroupBox2, Qt::Horizontal, {17, 68, 165, 33}, 90, 90, 5);

  for (const RangeButton& row : kRangeButtons) {
    // The result is used without a null check, so every row of kRangeButtons needs a code that
    // frequencyRange knows.
    const char* caption = frequencyRange(row.rangeCode)->buttonCaption;
    QToolButton* button = speedButton(GroupBox2, QString::fromLatin1(caption), row.geometry);
    // A row that is not shown still gets its button, so its member pointer is valid for
    // wireControls and giveObjectNames.
    if (!row.shown) button->hide();
    // The row holds a pointer to a member, so this loop fills the range button fields of the
    // window; a field without a row would stay unset.
    this->*row.button = button;
  }
  // Sets the look of the starting range only: no handler is connected yet, and setChecked would
  // not emit clicked anyway.
  GrSpeedButton6->setChecked(true);

  // Created after the slider and the range buttons so that it covers them when shown. Without its
  // own filled background a child widget is transparent, and they would show through it.
  Panel7 = panel(GroupBox2, {12, 66, 173, 147}, QFrame::Plain, 0);
  Panel7->setAutoFillBackground(true);
  buildSweepPanel();
  Panel7->hide();
}

// Panel7 must exist already, as it is the parent of everything made here.
void TForm1::buildSweepPanel() {
  label(Panel7, QStringLiteral("Start"), {16, 24});
  label(Panel7, QStringLiteral("Stop"), {16, 52});
  label(Panel7, QStringLiteral("Time"), {16, 80});
  label(Panel7, QStringLiteral("Hz"), {132, 24});
  label(Panel7, QStringLiteral("Hz"), {132, 52});
  label(Panel7, QStringLiteral("Sec."), {132, 80});
  Edit3 = entryBox(Panel7, {52, 20, 73, 21}, 11, false);
  Edit4 = entryBox(Panel7, {52, 48, 73, 21}, 11, false);
  Edit9 = entryBox(Panel7, {52, 76, 73, 21}, 11, false);
  Edit3->setText(QStringLiteral("1000"));
  Edit4->setText(QStringLiteral("10000"));
  Edit9->setText(QStringLiteral("10"));
  // Radio buttons with the same parent exclude each other, so checking Lin or Log clears the
  // other. logarithmicSweep relies on this when it reads Log alone.
  Lin = new QRadioButton(QStringLiteral("Lin"), Panel7);
  Lin->move(28, 0);
  Lin->setChecked(true);
  Log = new QRadioButton(QStringLiteral("Log"), Panel7);
  Log->move(124, 0);
  Bar1 = new QProgressBar(Panel7);
  Bar1->setGeometry(48, 102, 81, 15);
  // The maximum has to match the 14 at which Timer91Timer wraps. With a smaller one the bar would
  // stop at its end, because QProgressBar ignores a value outside its range.
  Bar1->setRange(0, 14);
  Bar1->setValue(7);
  Bar1->setTextVisible(false);
  StartSweep = new QPushButton(QStringLiteral("Start Sweep"), Panel7);
  StartSweep->setGeometry(6, 120, 79, 21);
  StopSweep = new QPushButton(QStringLiteral("Stop Sweep"), Panel7);
  StopSweep->setGeometry(88, 120, 79, 21);
  // The sweep panel's small text, as in its entry boxes: the captions fit their buttons.
  for (QPushButton* button : {StartSweep, StopSweep}) {
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
  }
  // Checked means the sweep is held, and a second click lets it go on; StopSweepClick and
  // sweepHeld read it that way.
  StopSweep->setCheckable(true);
  // The Sweep button starts released, and its toggled signal comes only on a change, so the
  // matching disabled state has to be set by hand.
  enableSweepControls(false);
}

void TForm1::buildOutputGroup(QWidget* client) {
  GroupBox3 = new QGroupBox(QStringLiteral("Output"), client);
  GroupBox3->setGeometry(222, 8, 203, 277);

  Panel11 = panel(GroupBox3, {28, 20, 165, 133}, QFrame::Sunken, 2);
  Image6 = new ImageWidget({160, 128}, Panel11);
  Image6->move(2, 2);
  const char* const scale[] = {"+5", "+2.5", "0", "-2.5", "-5"};
  for (int i = 0; i < 5; ++i) {
    auto* mark = new QLabel(QString::fromLatin1(scale[i]), GroupBox3);
    QFont font = mark->font();
    font.setPixelSize(kScaleMarkPixels);
    mark->setFont(font);
    // Marks 32 pixels apart span the preview's height of 128 in four steps. The 12-pixel labels
    // have their centres at 23, 55, 87, 119 and 151, beside a preview that runs from 22 to 150, so
    // moving Panel11 means moving these too.
    mark->setGeometry(2, 17 + 32 * i, 25, 12);
    mark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }

  Panel12 = panel(GroupBox3, {42, 164, 43, 21}, QFrame::Sunken, 1);
  Image8 = new ImageWidget({39, 17}, Panel12);
  Image8->move(2, 2);
  Label29 = label(GroupBox3, QStringLiteral("Vpp"), {87, 168});
  Panel14 = panel(GroupBox3, {117, 164, 43, 21}, QFrame::Sunken, 1);
  Image7 = new ImageWidget({39, 17}, Panel14);
  Image7->move(2, 2);
  Panel13 = panel(GroupBox3, {42, 228, 43, 21}, QFrame::Sunken, 1);
  Image2 = new ImageWidget({39, 17}, Panel13);
  Image2->move(2, 2);
  Label36 = label(GroupBox3, QStringLiteral("VRMS"), {88, 233});
  label(GroupBox3, QStringLiteral("Amplitude"), {44, 202});
  label(GroupBox3, QStringLiteral("Offset"), {120, 202});

  // Each entry box lies over its readout and is created later, so it hides the readout while it is
  // shown. Edit7, for instance, covers x 40 to 87 over a panel from 42 to 85.
  Edit7 = entryBox(GroupBox3, {40, 164, 47, 21}, 13, true);
  Edit6 = entryBox(GroupBox3, {116, 164, 47, 21}, 13, true);
  Edit8 = entryBox(GroupBox3, {40, 228, 47, 21}, 13, true);
  Edit7->hide();
  Edit6->hide();
  Edit8->hide();

  TrackBar7 = slider(GroupBox3, Qt::Vertical, {4, 156, 37, 113}, 100, 50, 10);
  // The 256 positions run from 0 to 255, and 127 is one of the two in the middle.
  TrackBar6 = slider(GroupBox3, Qt::Vertical, {160, 156, 37, 109}, 255, 127, 50);
}

void TForm1::buildWaveformButtons(QWidget* client) {
  GrSpeedButton11 = speedButton(client, QStringLiteral("Sine"), {12, 245, 45, 37});
  GrSpeedButton12 = speedButton(client, QStringLiteral("Sqr"), {60, 245, 45, 37});
  GrSpeedButton13 = speedButton(client, QStringLiteral("Tri"), {109, 245, 45, 37});
  // "Sweep" reaches the frequency group's right edge, so its bold caption keeps a margin.
  GrSpeedButton14 = speedButton(client, QStringLiteral("Sweep"), {157, 245, 56, 37});
  for (QToolButton* button : {GrSpeedButton11, GrSpeedButton13, GrSpeedButton14}) {
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
  }
  // This gives the button a style sheet of its own, so a skin change has to set the sheet again,
  // as applySkinLook does, before the button draws with the new style.
  GrSpeedButton11->setStyleSheet(QStringLiteral("QToolButton { color: red; }"));
}

void TForm1::buildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  Exit = file->addAction(QStringLiteral("E&xit"));
  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  FineTune = options->addAction(QStringLiteral("&Fine Tune..."));
  Skins = options->addMenu(QStringLiteral("&Skins..."));
  const char* const skinCaptions[] = {"&1: Dark gray ", "&2: Dark brown", "&3: Deep blue",
                                      "&4: Light gray", "&5: Gray white", "&6: Gray blue",
                                      "&8: Neutral",    "&No Skin"};
  // Item i applies skin i + 1, so the captions must stay in the order of the skin numbers: the
  // first belongs to skin 1 and the eighth, "No Skin", to kPlainSkin. The lambda copies the
  // number, since i changes with each pass.
  for (std::size_t i = 0; i < SkinItems.size(); ++i) {
    SkinItems[i] = Skins->addAction(QString::fromLatin1(skinCaptions[i]));
    SkinItems[i]->setCheckable(true);
    const int number = static_cast<int>(i) + 1;
    connect(SkinItems[i], &QAction::triggered, this, [this, number] { applySkin(number); });
  }
  WaveSequence2 = options->addAction(QStringLiteral("&Wave Sequence"));
  ScpiServerItem = options->addAction(QStringLiteral("S&CPI Server on Port 5025"));
  ScpiServerItem->setCheckable(true);
  OutputLimitsItem = options->addAction(QStringLiteral("Output &Limits..."));
  // Kept in a member because insertMenuBeforeHelp needs its place in the bar.
  helpMenu_ = menuBar()->addMenu(QStringLiteral("&Help"));
  Contents = helpMenu_->addAction(QStringLiteral("&Contents"));
  helpMenu_->addSeparator();
  UpdateLink = helpMenu_->addAction(QStringLiteral("For &updates check: ") +
                                    QString::fromLatin1(kUpdateAddress));
  SupportLink = helpMenu_->addAction(QStringLiteral("For &support consult: ") +
                                     QString::fromLatin1(kSupportAddress));
  helpMenu_->addSeparator();
  About2 = helpMenu_->addAction(QStringLiteral("&About..."));

  // Leaving through close sends the window the same close event as its title bar button does.
  connect(Exit, &QAction::triggered, this, &QWidget::close);
  connect(FineTune, &QAction::triggered, this, &TForm1::F1Click);
  connect(WaveSequence2, &QAction::triggered, this, &TForm1::WaveSequence2Click);
  connect(ScpiServerItem, &QAction::triggered, this, &TForm1::ScpiServerItemClick);
  connect(OutputLimitsItem, &QAction::triggered, this,
          [this] { outputLimitsWindow().showLimits(); });
  connect(UpdateLink, &QAction::triggered, this,
          [this] { openAddress(this, QUrl(QString::fromLatin1(kUpdateAddress))); });
  connect(SupportLink, &QAction::triggered, this,
          [this] { openAddress(this, QUrl(QString::fromLatin1(kSupportAddress))); });
  connect(Contents, &QAction::triggered, this, &TForm1::FunctionGenerorHelp1Click);
  connect(About2, &QAction::triggered, this, &TForm1::About2Click);
}

// Works only after buildMenu has set helpMenu_. Each new menu lands directly before Help, so
// several keep the order in which they are inserted. The menu bar does not take ownership of the
// menu.
void TForm1::insertMenuBeforeHelp(QMenu* menu) {
  menuBar()->insertMenu(helpMenu_->menuAction(), menu);
}

// Runs after all the build functions: the table copies the pointers as they are at this moment,
// and the loop dereferences each one. A control added to the table must therefore be created
// before this call.
void TForm1::giveObjectNames() {
  const std::pair<QObject*, const char*> controls[] = {{Image5, "Image5"},
                                                       {Edit1, "Edit1"},
                                                       {TrackBar4, "TrackBar4"},
                                                       {Panel7, "Panel7"},
                                                       {GrSpeedButton3, "GrSpeedButton3"},
                                                       {GrSpeedButton4, "GrSpeedButton4"},
                                                       {GrSpeedButton5, "GrSpeedButton5"},
                                                       {GrSpeedButton6, "GrSpeedButton6"},
                                                       {GrSpeedButton7, "GrSpeedButton7"},
                                                       {GrSpeedButton8, "GrSpeedButton8"},
                                                       {GrSpeedButton9, "GrSpeedButton9"},
                                                       {GrSpeedButton10, "GrSpeedButton10"},
                                                       {GrSpeedButton11, "GrSpeedButton11"},
                                                       {GrSpeedButton12, "GrSpeedButton12"},
                                                       {GrSpeedButton13, "GrSpeedButton13"},
                                                       {GrSpeedButton14, "GrSpeedButton14"},
                                                       {Image6, "Image6"},
                                                       {Image8, "Image8"},
                                                       {Image7, "Image7"},
                                                       {Image2, "Image2"},
                                                       {Edit7, "Edit7"},
                                                       {Edit6, "Edit6"},
                                                       {Edit8, "Edit8"},
                                                       {TrackBar7, "TrackBar7"},
                                                       {TrackBar6, "TrackBar6"},
                                                       {Edit3, "Edit3"},
                                                       {Edit4, "Edit4"},
                                                       {Edit9, "Edit9"},
                                                       {Lin, "Lin"},
                                                       {Log, "Log"},
                                                       {Bar1, "Bar1"},
                                                       {StartSweep, "StartSweep"},
                                                       {StopSweep, "StopSweep"},
                                                       {FineTune, "FineTune"},
                                                       {OutputLimitsItem, "OutputLimitsItem"},
                                                       {WaveSequence2, "WaveSequence2"},
                                                       {ScpiServerItem, "ScpiServerItem"},
                                                       {Contents, "Contents"},
                                                       {GroupBox2, "GroupBox2"},
                                                       {Panel6, "Panel6"},
                                                       {Panel8, "Panel8"},
                                                       {Panel9, "Panel9"},
                                                       {Image9, "Image9"},
                                                       {Edit5, "Edit5"},
                                                       {GroupBox3, "GroupBox3"},
                                                       {Panel11, "Panel11"},
                                                       {Panel12, "Panel12"},
                                                       {Panel13, "Panel13"},
                                                       {Panel14, "Panel14"},
                                                       {Label29, "Label29"},
                                                       {Label36, "Label36"},
                                                       {Exit, "Exit"},
                                                       {Skins, "Skins"},
                                                       {UpdateLink, "UpdateLink"},
                                                       {SupportLink, "SupportLink"},
                                                       {About2, "About2"}};
  for (const auto& [control, name] : controls) control->setObjectName(QLatin1String(name));
  // The skin items are a row: each is named by its place in it, "SkinItems[0]" first.
  for (std::size_t index = 0; index < SkinItems.size(); ++index) {
    SkinItems[index]->setObjectName(QStringLiteral("SkinItems[%1]").arg(index));
  }
}

// The window keeps ownership of all these controls, so the pointers must not be used after it is
// gone. Timer91 is a member object rather than a heap object, hence its address.
FrontPanelControls TForm1::frontPanelControls() {
  FrontPanelControls c;
  c.window = this;
  c.GrSpeedButton11 = GrSpeedButton11;
  c.GrSpeedButton12 = GrSpeedButton12;
  c.GrSpeedButton13 = GrSpeedButton13;
  c.GrSpeedButton14 = GrSpeedButton14;
  c.TrackBar4 = TrackBar4;
  c.TrackBar6 = TrackBar6;
  c.TrackBar7 = TrackBar7;
  c.Panel6 = Panel6;
  c.Panel7 = Panel7;
  c.Panel8 = Panel8;
  c.Panel13 = Panel13;
  c.Label29 = Label29;
  c.Label36 = Label36;
  c.Image5 = Image5;
  c.Image9 = Image9;
  c.Image6 = Image6;
  c.Image8 = Image8;
  c.Image7 = Image7;
  c.Image2 = Image2;
  c.Edit1 = Edit1;
  c.Edit5 = Edit5;
  c.Edit7 = Edit7;
  c.Edit6 = Edit6;
  c.Edit8 = Edit8;
  c.Edit3 = Edit3;
  c.Edit4 = Edit4;
  c.Edit9 = Edit9;
  c.Lin = Lin;
  c.Log = Log;
  c.Bar1 = Bar1;
  c.StopSweep = StopSweep;
  c.Timer91 = &Timer91;
  return c;
}

// Buttons are wired to clicked, which setChecked does not emit, so code that sets a button has to
// call the handler itself if it wants the full effect. The one toggled connection is the
// exception.
void TForm1::wireControls() {
  connect(GrSpeedButton11, &QToolButton::clicked, this, &TForm1::GrSpeedButton11Click);
  connect(GrSpeedButton12, &QToolButton::clicked, this, &TForm1::GrSpeedButton12Click);
  connect(GrSpeedButton13, &QToolButton::clicked, this, &TForm1::GrSpeedButton13Click);
  connect(GrSpeedButton14, &QToolButton::clicked, this, &TForm1::GrSpeedButton14Click);
  // The sweep fields follow the Sweep button whoever moves it: a click, remote control or the
  // sequence runner.
  connect(GrSpeedButton14, &QToolButton::toggled, this, &TForm1::enableSweepControls);
  for (const RangeButton& row : kRangeButtons) {
    connect(this->*row.button, &QToolButton::clicked, this, row.click);
  }
  // Unlike clicked, valueChanged also follows a setValue from code that changes the position, so
  // such a move reaches the engine like a drag. The numbers do not match: TrackBar4 goes to
  // TrackBar1Change, TrackBar6 to TrackBar2Change and TrackBar7 to TrackBar3Change.
  connect(TrackBar4, &QSlider::valueChanged, this, [this] { engine_->TrackBar1Change(); });
  connect(TrackBar6, &QSlider::valueChanged, this, [this] { engine_->TrackBar2Change(); });
  connect(TrackBar7, &QSlider::valueChanged, this, [this] { engine_->TrackBar3Change(); });
  connect(Image5, &ImageWidget::clicked, this, [this] { engine_->Image5Click(); });
  // Image9 occupies the same place as Image5, so a click means the same whichever of them is
  // shown.
  connect(Image9, &ImageWidget::clicked, this, [this] { engine_->Image5Click(); });
  connect(Image8, &ImageWidget::clicked, this, [this] { engine_->Image8Click(); });
  connect(Image7, &ImageWidget::clicked, this, [this] { engine_->Image7Click(); });
  connect(Image2, &ImageWidget::clicked, this, [this] { engine_->Image1Click(); });
  // Edit5 is left out: it is disabled and read-only, so nothing is typed into it.
  for (QLineEdit* edit : {Edit1, Edit7, Edit6, Edit8, Edit3, Edit4, Edit9}) {
    edit->installEventFilter(this);
  }
  connect(StartSweep, &QPushButton::clicked, this, [this] { engine_->read_edit34(); });
  // Clicking Lin or Log does what Start Sweep does, so a new choice takes effect without another
  // click.
  connect(Lin, &QRadioButton::clicked, this, [this] { engine_->read_edit34(); });
  connect(Log, &QRadioButton::clicked, this, [this] { engine_->read_edit34(); });
  connect(StopSweep, &QPushButton::clicked, this, &TForm1::StopSweepClick);
  connect(&Timer91, &QTimer::timeout, this, &TForm1::Timer91Timer);
  connect(&Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
}

// Returning true keeps the event from the box. The opened-entry check goes first; on a key press
// it clears its mark and returns false, so the key still reaches the engine below.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (keepOpenedEntrySelected(watched, event)) return true;
  if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const int code = enter ? kEnterKey : key->key();
  // The handler numbers differ from the box numbers for two entries: Edit7 goes to Edit6KeyDown
  // and Edit6 to Edit5KeyDown.
  if (watched == Edit1) engine_->Edit1KeyDown(code);
  if (watched == Edit7) engine_->Edit6KeyDown(code);
  if (watched == Edit6) engine_->Edit5KeyDown(code);
  if (watched == Edit8) engine_->Edit8KeyDown(code);
  if (watched == Edit3) engine_->Edit3KeyDown(code);
  if (watched == Edit4) engine_->Edit4KeyDown(code);
  if (watched == Edit9) engine_->Edit9KeyDown(code);
  // Enter is the commit; every other key is ordinary typing for the edit box.
  return enter;
}

// A readout's entry opens with its value selected, so typing replaces it. The first click into
// an opened entry, before anything is typed, keeps that selection (the offset entry waits for such
// a click to get the focus); later clicks place the cursor as usual. Several entries can be open
// at once, so each carries its own mark.
bool TForm1::keepOpenedEntrySelected(QObject* watched, QEvent* event) {
  // The sweep fields share this event filter but stay in place instead of opening over a readout,
  // so they get the usual mouse behaviour.
  if (watched != Edit1 && watched != Edit7 && watched != Edit6 && watched != Edit8) return false;
  auto* entry = static_cast<QLineEdit*>(watched);
  static const char* const kJustOpened = "fgx01JustOpened";
  switch (event->type()) {
    // Being shown again sets the mark again, so an entry that was closed and reopened also keeps
    // its selection on the first click.
    case QEvent::Show:
      entry->setProperty(kJustOpened, true);
      return false;
    case QEvent::KeyPress:
      entry->setProperty(kJustOpened, false);
      return false;
    case QEvent::MouseButtonPress:
      if (!entry->property(kJustOpened).toBool()) return false;
      entry->setProperty(kJustOpened, false);
      // The press is swallowed below, as the box would otherwise place the cursor and drop the
      // selection, so focus and selection are set here instead.
      entry->setFocus(Qt::MouseFocusReason);
      entry->selectAll();
      return true;
    default:
      return false;
  }
}

// A click on a pressed button releases it; the others are then left alone, so all four can be up
// at once, which an exclusive button group would not allow.
void TForm1::pressWaveformButton(QToolButton* button) {
  if (!button->isChecked()) return;
  for (QToolButton* other : {GrSpeedButton11, GrSpeedButton12, GrSpeedButton13, GrSpeedButton14}) {
    if (other != button) other->setChecked(false);
  }
}

void TForm1::releaseWaveformButtons(bool sweepToo) {
  for (QToolButton* button : {GrSpeedButton11, GrSpeedButton12, GrSpeedButton13}) {
    button->setChecked(false);
  }
  // If Sweep was down, this emits toggled, and enableSweepControls disables the sweep fields.
  if (sweepToo) GrSpeedButton14->setChecked(false);
}

// Runs for a press and for a release alike. The sweep flag is cleared before the engine is called,
// so the engine finds no sweep marked as running.
void TForm1::GrSpeedButton11Click() {
  pressWaveformButton(GrSpeedButton11);
  engine_->state().sweepRunning = false;
  engine_->SpeedButton10Click();
  engine_->state().sweepBaseWaveform = WaveformKind::Sine;
  GrSpeedButton3->setEnabled(true);
}

void TForm1::GrSpeedButton12Click() {
  pressWaveformButton(GrSpeedButton12);
  engine_->state().sweepRunning = false;
  // The square wave is not offered in the 1 MHz range: it goes to 100 kHz before anything is
  // sent, so the generator never gets a square it cannot make.
  if (GrSpeedButton3->isChecked()) {
    pressRangeButton(GrSpeedButton4);
    engine_->moveToSquareLimit();
  }
  engine_->SpeedButton11Click();
  engine_->state().sweepBaseWaveform = WaveformKind::Square;
  // Keeps the user from going back to the 1 MHz range, since a disabled button emits no clicked.
  // The Sine and Tri handlers enable it again.
  GrSpeedButton3->setEnabled(false);
}

void TForm1::GrSpeedButton13Click() {
  pressWaveformButton(GrSpeedButton13);
  engine_->state().sweepRunning = false;
  engine_->SpeedButton12Click();
  engine_->state().sweepBaseWaveform = WaveformKind::Triangle;
  GrSpeedButton3->setEnabled(true);
}

// Unlike the other three handlers, this one leaves sweepRunning and sweepBaseWaveform alone. On a
// user's click toggled comes before clicked, so the sweep fields are already enabled or disabled
// here.
void TForm1::GrSpeedButton14Click() {
  pressWaveformButton(GrSpeedButton14);
  engine_->SpeedButton1Click();
}

void TForm1::enableSweepControls(bool sweeping) {
  // The casts give the list one element type, which the loop needs to deduce it. Lin and Log are
  // not in the list and stay enabled.
  for (QWidget* control :
       {static_cast<QWidget*>(StartSweep), static_cast<QWidget*>(StopSweep),
        static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Edit9)}) {
    control->setEnabled(sweeping);
  }
}

void TForm1::StopSweepClick() {
  const bool held = StopSweep->isChecked();
  // Set before asetus is called, so that asetus finds the new value. Stopping the timer freezes
  // the bar where it stands, and letting go continues from there.
  engine_->state().sweepRunning = !held;
  if (held) {
    Timer91.stop();
  } else {
    Timer91.start();
  }
  engine_->asetus();
}

void TForm1::F1Click() {
  fineTune().showFineTune();
}

void TForm1::FunctionGenerorHelp1Click() {
  startHelp(folders_.program);
}

void TForm1::About2Click() {
  showAboutBox(this);
}

void TForm1::WaveSequence2Click() {
  TForm900& sequence = waveSequence();
  // Calling show does nothing for a window that is already open behind others; the two calls after
  // it bring it to the front and ask for the focus.
  sequence.show();
  sequence.raise();
  sequence.activateWindow();
}

void TForm1::Timer91Timer() {
  // The bar goes from 13 to 14 and from 14 back to 0, so a full pass takes 15 ticks, or 1.5
  // seconds at the 100 ms set in the constructor.
  Bar1->setValue(Bar1->value() == 14 ? 0 : Bar1->value() + 1);
}

int TForm1::rangeCode() const {
  return engine_->state().rangeCode;
}

// Acts like a user's click on a range button; an unknown code does nothing. The carried frequency
// is in the unit of frequencySetting, not in hertz, and is stored first so that the click handler
// finds it.
void TForm1::pressRange(int rangeCode, std::optional<double> carriedFrequency) {
  const RangeButton* range = rangeButton(rangeCode);
  if (range == nullptr) return;
  if (carriedFrequency) engine_->state().frequencySetting = *carriedFrequency;
  (this->*range->button)->setChecked(true);
  (this->*range->click)();
}

// Differs from pressRange in that the row's click handler does not run: the button is moved and
// the engine gets the code through takeRange.
void TForm1::selectRange(int rangeCode) {
  const RangeButton* range = rangeButton(rangeCode);
  if (range == nullptr) return;
  pressRangeButton(this->*range->button);
  engine_->takeRange(rangeCode);
}

void TForm1::setWaveformButton(WaveformKind waveform, bool down) {
  QToolButton* button = nullptr;
  void (TForm1::*click)() = nullptr;
  switch (waveform) {
    case WaveformKind::Sine:
      button = GrSpeedButton11;
      click = &TForm1::GrSpeedButton11Click;
      break;
    case WaveformKind::Square:
      button = GrSpeedButton12;
      click = &TForm1::GrSpeedButton12Click;
      break;
    case WaveformKind::Triangle:
      button = GrSpeedButton13;
      click = &TForm1::GrSpeedButton13Click;
      break;
    // Sweep and Library have no button handled here and change nothing; pressSweepButton and
    // selectLibraryWaveform serve them.
    default:
      return;
  }
  if (down) engine_->state().outputOff = false;
  // The button is set before its handler is called, because pressWaveformButton reads its state.
  // The handler also runs when the button goes up, as it does for a user's release.
  button->setChecked(down);
  (this->*click)();
}

void TForm1::switchOutputOff() {
  // Releasing the buttons from code runs none of their click handlers, so the engine is told
  // separately, after outputOff is set.
  releaseWaveformButtons(true);
  // As when Sweep is released by hand: an output that is off shows no running sweep.
  Timer91.stop();
  Bar1->setValue(0);
  engine_->state().outputOff = true;
  engine_->Disable();
}

void TForm1::leaveSweepMode() {
  sweepToggle_->leaveSweepMode();
}

// Puts the panel into its sweep look without running the Sweep click handler, so the state is
// written directly at the end. Checking the Sweep button still emits toggled if it was up, which
// enables the sweep fields.
void TForm1::showRemoteSweep(const std::string& readoutText) {
  sweepToggle_->SpeedButton3->setChecked(true);
  releaseWaveformButtons(false);
  GrSpeedButton14->setChecked(true);
  TrackBar4->hide();
  Panel7->show();
  engine_->paintSweepText(QString::fromStdString(readoutText));
  GeneratorState& state = engine_->state();
  state.outputOff = false;
  state.waveformKind = WaveformKind::Sweep;
}

// Changes the texts only; the key handlers do not run, so startSweep is needed to have the engine
// read the sweep.
void TForm1::setSweepFields(double startHertz, double stopHertz, double seconds) {
  Edit3->setText(generalText(startHertz));
  Edit4->setText(generalText(stopHertz));
  Edit9->setText(generalText(seconds));
}

QLineEdit* TForm1::sweepFieldEdit(SweepField field) const {
  switch (field) {
    case SweepField::Start:
      return Edit3;
    case SweepField::Stop:
      return Edit4;
    case SweepField::Time:
      return Edit9;
  }
  // Reached only by a value that none of the cases names, so callers can use the result without a
  // null check.
  return Edit9;
}

// Returns the text as it stands in the box, in UTF-8, neither parsed nor checked.
std::string TForm1::sweepFieldText(SweepField field) const {
  return sweepFieldEdit(field)->text().toStdString();
}

void TForm1::setSweepFieldText(SweepField field, const std::string& text) {
  sweepFieldEdit(field)->setText(QString::fromStdString(text));
}

bool TForm1::logarithmicSweep() const {
  return Log->isChecked();
}

// Checking from code emits no clicked, so read_edit34 does not run as it would for a user's
// choice.
void TForm1::setLogarithmicSweep(bool logarithmic) {
  (logarithmic ? Log : Lin)->setChecked(true);
}

// Calls the engine directly, so it works even while the Start Sweep button is disabled.
void TForm1::startSweep() {
  engine_->read_edit34();
}

bool TForm1::sweepHeld() const {
  return StopSweep->isChecked();
}

void TForm1::holdSweep(bool held) {
  StopSweep->setChecked(held);
  // Needed because setChecked alone would not run the handler that sets sweepRunning and the
  // timer.
  StopSweepClick();
}

// Only lifts the button, in contrast to holdSweep(false): sweepRunning and Timer91 stay as they
// are.
void TForm1::releaseSweepHold() {
  StopSweep->setChecked(false);
}

void TForm1::pressSweepButton() {
  // Sets the button down rather than toggling it, so a Sweep button that is already down stays
  // down and the handler runs again.
  GrSpeedButton14->setChecked(true);
  GrSpeedButton14Click();
}

void TForm1::selectLibraryWaveform() {
  // Lifts the three plain waveform buttons but leaves Sweep as it is.
  releaseWaveformButtons(false);
  TrackBar4->show();
  GeneratorState& state = engine_->state();
  state.outputOff = false;
  state.waveformKind = WaveformKind::Library;
  // Handles pending events, repaints among them, before returning. Other handlers can run inside
  // this call, which is why the state is complete by then.
  QCoreApplication::processEvents();
}

// The offset comes before the amplitude; all three are doubles, so the compiler would not notice a
// swap.
void TForm1::setValues(double frequency, double offset, double amplitude) {
  engine_->set_fg(frequency, offset, amplitude);
}

void TForm1::applyNow() {
  engine_->Timer8Timer();
}
