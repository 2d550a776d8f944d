/*
 * Looks up the window's widgets, menu and actions by object name and keeps them as typed pointers
 * that a test can use directly. The constructor stores the window, then sends every lookup through
 * find(), which ends the process on the first name it can't resolve. So an object built from a
 * window has no null control, while a default-built one holds only nulls. The pointers are
 * borrowed: the window's object tree owns the controls, and the pointers dangle once it is
 * destroyed.
 */
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>

#include "widgets/image_widget.h"

namespace fgx01 {

// The main window's controls under their own names, for tests that drive the panel as a user
// does. The window keeps its controls to itself; each carries its name as its object name, by
// which they are found once, after the window is built.
struct PanelControls {
  // Lets a fixture hold this as a member before its window exists and assign the real set later;
  // until then every control is null and must not be used.
  PanelControls() = default;
  // The window is only read, yet the controls come back non-const, since findChild() is a const
  // member that returns plain pointers. window_ is declared last but is still set before the body
  // makes its first lookup.
  explicit PanelControls(const QObject& window) : window_(&window) {
    Image5 = find<ImageWidget>("Image5");
    Edit1 = find<QLineEdit>("Edit1");
    TrackBar4 = find<QSlider>("TrackBar4");
    // Asked for as a plain QWidget, so a panel of any widget class matches as long as it has this
    // name.
    Panel7 = find<QWidget>("Panel7");
    GrSpeedButton3 = find<QToolButton>("GrSpeedButton3");
    GrSpeedButton4 = find<QToolButton>("GrSpeedButton4");
    GrSpeedButton5 = find<QToolButton>("GrSpeedButton5");
    GrSpeedButton6 = find<QToolButton>("GrSpeedButton6");
    GrSpeedButton7 = find<QToolButton>("GrSpeedButton7");
    GrSpeedButton8 = find<QToolButton>("GrSpeedButton8");
    GrSpeedButton9 = find<QToolButton>("GrSpeedButton9");
    GrSpeedButton10 = find<QToolButton>("GrSpeedButton10");
    GrSpeedButton11 = find<QToolButton>("GrSpeedButton11");
    GrSpeedButton12 = find<QToolButton>("GrSpeedButton12");
    GrSpeedButton13 = find<QToolButton>("GrSpeedButton13");
    GrSpeedButton14 = find<QToolButton>("GrSpeedButton14");
    Image6 = find<ImageWidget>("Image6");
    Image8 = find<ImageWidget>("Image8");
    Image7 = find<ImageWidget>("Image7");
    Image2 = find<ImageWidget>("Image2");
    Edit7 = find<QLineEdit>("Edit7");
    Edit6 = find<QLineEdit>("Edit6");
    Edit8 = find<QLineEdit>("Edit8");
    TrackBar7 = find<QSlider>("TrackBar7");
    TrackBar6 = find<QSlider>("TrackBar6");
    Edit5 = find<QLineEdit>("Edit5");
    Label29 = find<QLabel>("Label29");
    Label36 = find<QLabel>("Label36");
    Panel13 = find<QWidget>("Panel13");
    GroupBox3 = find<QGroupBox>("GroupBox3");
    Edit3 = find<QLineEdit>("Edit3");
    Edit4 = find<QLineEdit>("Edit4");
    Edit9 = find<QLineEdit>("Edit9");
    Lin = find<QRadioButton>("Lin");
    Log = find<QRadioButton>("Log");
    Bar1 = find<QProgressBar>("Bar1");
    StartSweep = find<QPushButton>("StartSweep");
    StopSweep = find<QPushButton>("StopSweep");
    FineTune = find<QAction>("FineTune");
    // The array's size sets which names are required: with 8 entries the lookups run from
    // "SkinItems[0]" to "SkinItems[7]". Enlarging the array without naming a matching action in
    // the window stops the test run here.
    for (std::size_t index = 0; index < SkinItems.size(); ++index) {
      SkinItems[index] = find<QAction>(QStringLiteral("SkinItems[%1]").arg(index));
    }
    WaveSequence2 = find<QAction>("WaveSequence2");
    Contents = find<QAction>("Contents");
    Skins = find<QMenu>("Skins");
    About2 = find<QAction>("About2");
    UpdateLink = find<QAction>("UpdateLink");
    SupportLink = find<QAction>("SupportLink");
  }

  // Front panel.
  ImageWidget* Image5 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QSlider* TrackBar4 = nullptr;
  QWidget* Panel7 = nullptr;
  QToolButton* GrSpeedButton3 = nullptr;
  QToolButton* GrSpeedButton4 = nullptr;
  QToolButton* GrSpeedButton5 = nullptr;
  QToolButton* GrSpeedButton6 = nullptr;
  QToolButton* GrSpeedButton7 = nullptr;
  QToolButton* GrSpeedButton8 = nullptr;
  QToolButton* GrSpeedButton9 = nullptr;
  QToolButton* GrSpeedButton10 = nullptr;
  QToolButton* GrSpeedButton11 = nullptr;
  QToolButton* GrSpeedButton12 = nullptr;
  QToolButton* GrSpeedButton13 = nullptr;
  QToolButton* GrSpeedButton14 = nullptr;
  ImageWidget* Image6 = nullptr;
  ImageWidget* Image8 = nullptr;
  ImageWidget* Image7 = nullptr;
  ImageWidget* Image2 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QSlider* TrackBar7 = nullptr;
  QSlider* TrackBar6 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLabel* Label29 = nullptr;
  QLabel* Label36 = nullptr;
  QWidget* Panel13 = nullptr;
  QGroupBox* GroupBox3 = nullptr;

  // Sweep panel.
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit9 = nullptr;
  QRadioButton* Lin = nullptr;
  QRadioButton* Log = nullptr;
  QProgressBar* Bar1 = nullptr;
  QPushButton* StartSweep = nullptr;
  QPushButton* StopSweep = nullptr;

  // Menu.
  QAction* FineTune = nullptr;
  std::array<QAction*, 8> SkinItems{};
  QAction* WaveSequence2 = nullptr;
  QAction* Contents = nullptr;
  QMenu* Skins = nullptr;
  QAction* About2 = nullptr;
  QAction* UpdateLink = nullptr;
  QAction* SupportLink = nullptr;

 private:
  // A missing name is a fault of the test's build of the window, not a finding: it stops at once.
  template <class Control>
  Control* find(const QString& name) const {
    // The search goes through all descendants, not just direct children, and both name and class
    // must match. An action is therefore found only if the window is among its ancestors.
    auto* control = window_->findChild<Control*>(name);
    // Also reached when the name exists on an object of another class, so check the requested type
    // as well as the spelling.
    if (control == nullptr) qFatal("the window has no control named %s", qPrintable(name));
    return control;
  }

  const QObject* window_ = nullptr;
};

}  // namespace fgx01
