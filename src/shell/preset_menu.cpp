/*
 * Builds the three preset submenus and turns a click on a slot's item into a save, recall or
 * clear. Items are created without text, and refresh() captions and enables them from the presets
 * file, once at construction and again at each opening of the menu. The click handlers do not rely
 * on those captions: they read the file again through readTellingProblems(), which also tells the
 * user about unreadable entries. Slot numbers run from 1, array indexes from 0.
 */
#include "shell/preset_menu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <optional>

#include "shell/panel_presets.h"
#include "shell/tform1.h"
#include "widgets/user_dialogs.h"

namespace fgx01 {

namespace {

const QString kTitle = QStringLiteral("FGX01");

// "&3: name": the slot's number is its item's mnemonic, and an "&" in a name is shown as itself.
QString slotCaption(int number, const QString& what) {
  // The number goes in before the name, so a name holding "%1" stays as typed. Slot 3 with "A&B"
  // gives "&3: A&&B".
  return QStringLiteral("&%1: %2").arg(number).arg(QString(what).replace('&', "&&"));
}

// The placeholder is for captions only; saveClick offers the stored name itself, so "(no name)"
// does not get saved as a name.
QString nameOf(const PanelPreset& preset) {
  return preset.name.empty() ? QStringLiteral("(no name)") : QString::fromStdString(preset.name);
}

QMenu* slotMenu(QMenu* parent, const QString& title,
                std::array<QAction*, PresetStore::kSlots>& items) {
  QMenu* menu = parent->addMenu(title);
  for (std::size_t index = 0; index < items.size(); ++index)
    items[index] = menu->addAction(QString());
  return menu;
}

}  // namespace

// The window is the parent of this object and of the menu, and so deletes both. The items must
// exist before the loop connects them and before refresh() sets their texts.
PresetMenu::PresetMenu(TForm1& window, PanelPresets& presets)
    : QObject(&window), window_(window), presets_(presets) {
  Presets = new QMenu(QStringLiteral("&Presets"), &window);
  window.insertMenuBeforeHelp(Presets);
  SavePreset = slotMenu(Presets, QStringLiteral("&Save Preset"), SaveItems);
  RecallPreset = slotMenu(Presets, QStringLiteral("&Recall Preset"), RecallItems);
  ClearPreset = slotMenu(Presets, QStringLiteral("&Clear Preset"), ClearItems);
  for (int number = 1; number <= PresetStore::kSlots; ++number) {
    const auto index = static_cast<std::size_t>(number - 1);
    // The number is captured by value, as the loop variable is gone by the time an item is
    // clicked.
    connect(SaveItems[index], &QAction::triggered, this, [this, number] { saveClick(number); });
    connect(RecallItems[index], &QAction::triggered, this, [this, number] { recallClick(number); });
    connect(ClearItems[index], &QAction::triggered, this, [this, number] { clearClick(number); });
  }
  connect(Presets, &QMenu::aboutToShow, this, &PresetMenu::refresh);
  refresh();
}

void PresetMenu::refresh() {
  const PresetStore::Contents contents = presets_.store().read();
  for (std::size_t index = 0; index < contents.presets.size(); ++index) {
    const int number = static_cast<int>(index) + 1;
    const std::optional<PanelPreset>& preset = contents.presets[index];
    // The unreadable list holds slot numbers, not indexes. With 4 in it, index 3 is captioned "&4:
    // (cannot be read)", its Recall item is disabled and its Clear item stays enabled.
    const bool unreadable =
        std::ranges::find(contents.unreadable, number) != contents.unreadable.end();
    const QString caption = slotCaption(number, preset       ? nameOf(*preset)
                                                : unreadable ? "(cannot be read)"
                                                             : "(empty)");
    SaveItems[index]->setText(caption);
    RecallItems[index]->setText(caption);
    RecallItems[index]->setEnabled(preset.has_value());
    ClearItems[index]->setText(caption);
    ClearItems[index]->setEnabled(preset.has_value() || unreadable);
  }
}

PresetStore::Contents PresetMenu::readTellingProblems() {
  PresetStore::Contents contents = presets_.store().read();
  if (!contents.problem.empty() && contents.problem != toldProblem_) {
    userDialogs().warning(&window_, kTitle,
                          QStringLiteral("Part of the presets file cannot be read; it is kept as "
                                         "it is, and those presets count as empty.\n\n%1")
                              .arg(QString::fromStdString(contents.problem)));
  }
  // Stored even when empty: once the file has been read without a problem, the same problem
  // turning up later is told again.
  toldProblem_ = contents.problem;
  return contents;
}

void PresetMenu::saveClick(int number) {
  const PresetStore::Contents contents = readTellingProblems();
  // A reference into contents, which therefore has to outlive the question below.
  const std::optional<PanelPreset>& old = contents.presets[static_cast<std::size_t>(number - 1)];
  const std::optional<QString> name = userDialogs().askText(
      &window_, QStringLiteral("Save Preset"), QStringLiteral("Name of preset %1:").arg(number),
      old ? QString::fromStdString(old->name) : QString());
  // No value ends the save with the slot untouched; an empty name is a value and is saved.
  if (!name) return;
  const Result<void> saved = presets_.save(number, name->toStdString());
  if (!saved) {
    userDialogs().error(
        &window_, kTitle,
        QStringLiteral("The preset was not saved: %1").arg(QString::fromStdString(saved.reason())));
  }
}

void PresetMenu::recallClick(int number) {
  const PresetStore::Contents contents = readTellingProblems();
  // Needed although refresh() disables empty slots: the file may have changed since the menu
  // opened, and this method can be called without the menu.
  if (!contents.presets[static_cast<std::size_t>(number - 1)]) {
    userDialogs().warning(&window_, kTitle,
                          QStringLiteral("Preset %1 is empty; nothing was recalled.").arg(number));
    return;
  }
  const Result<void> recalled = presets_.recall(number, userDialogs());
  if (!recalled) {
    userDialogs().warning(&window_, kTitle, QString::fromStdString(recalled.reason()) + '.');
  }
}

void PresetMenu::clearClick(int number) {
  // Called for its box alone; the presets it returns are not needed. The captions change when the
  // menu next opens.
  readTellingProblems();
  const Result<void> cleared = presets_.store().clear(number);
  if (!cleared) {
    userDialogs().error(&window_, kTitle,
                        QStringLiteral("The preset was not cleared: %1")
                            .arg(QString::fromStdString(cleared.reason())));
  }
}

}  // namespace fgx01
