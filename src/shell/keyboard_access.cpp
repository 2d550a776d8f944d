#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <utility>
#include <vector>

#include "engine/tform1_fgen.h"
#include "shell/help_viewer.h"
#include "shell/output_limits_window.h"
#include "shell/tform1.h"
#include "widgets/image_widget.h"
#include "windows/tform8.h"
#include "windows/tform900.h"

using namespace fgx01;

namespace {

// Enter presses a focused button as Space does; the range buttons leave the tab order while the
// sweep panel lies over them; an entry that closes while it has the focus gives the focus back to
// its readout, so the keyboard stays where the user was.
class KeyboardFilter : public QObject {
 public:
  KeyboardFilter(QWidget* sweepPanel, std::vector<QToolButton*> coveredButtons, QObject* parent)
      : QObject(parent), sweepPanel_(sweepPanel), coveredButtons_(std::move(coveredButtons)) {
    sweepPanel_->installEventFilter(this);
  }

  void pressOnEnter(QAbstractButton* button) {
    buttons_.push_back(button);
    button->installEventFilter(this);
  }

  void returnFocus(QLineEdit* entry, QWidget* readout) {
    entries_.emplace_back(entry, readout);
    entry->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == sweepPanel_) {
      if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const Qt::FocusPolicy policy = event->type() == QEvent::Show ? Qt::NoFocus : Qt::TabFocus;
        for (QToolButton* button : coveredButtons_) button->setFocusPolicy(policy);
      }
      return false;
    }
    if (event->type() == QEvent::Hide) {
      for (const auto& [entry, readout] : entries_) {
        if (watched == entry && entry->hasFocus()) giveFocusBack(readout);
      }
      return false;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      for (QAbstractButton* button : buttons_) {
        if (watched == button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
          button->click();
          return true;
        }
      }
    }
    return false;
  }

 private:
  // The readout of the frequency is shown again only after its entry is hidden.
  static void giveFocusBack(QWidget* readout) {
    QTimer::singleShot(0, readout, [readout] {
      if (readout->isVisible()) readout->setFocus(Qt::OtherFocusReason);
    });
  }

  QWidget* sweepPanel_;
  std::vector<QToolButton*> coveredButtons_;
  std::vector<QAbstractButton*> buttons_;
  std::vector<std::pair<QLineEdit*, QWidget*>> entries_;
};

}  // namespace

void TForm1::buildKeyboardAccess() {
  std::vector<QToolButton*> ranges;
  for (const RangeButton& row : kRangeButtons) ranges.push_back(this->*row.button);
  auto* filter = new KeyboardFilter(Panel7, ranges, this);
  // Buttons take the focus from the keyboard only: a click leaves it where it was.
  for (const std::vector<QToolButton*>& row :
       {ranges, {GrSpeedButton11, GrSpeedButton12, GrSpeedButton13, GrSpeedButton14}}) {
    for (QToolButton* button : row) {
      button->setFocusPolicy(Qt::TabFocus);
      filter->pressOnEnter(button);
    }
  }
  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{Lin, Log, StartSweep, StopSweep}) {
    filter->pressOnEnter(button);
  }

  const struct {
    ImageWidget* readout;
    void (TForm1_fgen::*open)();
    QLineEdit* entry;
  } readouts[] = {{Image5, &TForm1_fgen::Image5Click, Edit1},
                  {Image8, &TForm1_fgen::Image8Click, Edit7},
                  {Image7, &TForm1_fgen::Image7Click, Edit6},
                  {Image2, &TForm1_fgen::Image1Click, Edit8}};
  for (const auto& r : readouts) {
    r.readout->setFocusPolicy(Qt::StrongFocus);
    filter->returnFocus(r.entry, r.readout);
    connect(r.readout, &ImageWidget::entryKeyPressed, this,
            [this, open = r.open, entry = r.entry] { openEntryByKey(open, entry); });
  }

  // Down the frequency column, then the waveform row below it, then the output column.
  std::vector<QWidget*> order{Image5, Edit1, Lin, Log, Edit3, Edit4, Edit9, StartSweep, StopSweep};
  order.insert(order.end(), ranges.begin(), ranges.end());
  order.insert(order.end(), {GrSpeedButton11, GrSpeedButton12, GrSpeedButton13, GrSpeedButton14,
                             Image8, Edit7, Image7, Edit6, Image2, Edit8});
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { menuBar()->setActiveAction(menuBar()->actions().constFirst()); });
  // F1 and Ctrl+Q work from the program's other windows as well.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  helpKey->setContext(Qt::ApplicationShortcut);
  connect(helpKey, &QShortcut::activated, this, &TForm1::showHelpForActiveWindow);
  Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Exit->setShortcutContext(Qt::ApplicationShortcut);
}

void TForm1::openEntryByKey(void (TForm1_fgen::*open)(), QLineEdit* entry) {
  (engine_->*open)();
  // During a sweep the frequency readout opens nothing.
  if (!entry->isVisible()) return;
  entry->setFocus(Qt::ShortcutFocusReason);
  entry->selectAll();
}

void TForm1::showHelpForActiveWindow() {
  const QWidget* active = QApplication::activeWindow();
  int context = kFrontPanelHelpContext;
  if (active != nullptr && active == Form900) context = kWaveSequenceHelpContext;
  if (active != nullptr && active == Form8) context = kFineTuneHelpContext;
  if (active != nullptr && active == outputLimitsWindow_) context = kOutputLimitsHelpContext;
  startHelp(folders_.program, context);
}
