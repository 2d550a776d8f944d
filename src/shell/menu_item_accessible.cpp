/*
 * Describes one menu item to assistive technology: its name, state, place on the screen and press
 * action. Nothing is cached; each answer is read from the action and, where needed, from the menu
 * that holds it, which is looked up anew on every call. The action is held by a QPointer, so an
 * interface that outlives it sees null and reports itself invalid.
 */
#include "shell/menu_item_accessible.h"

#include <QAction>
#include <QMenu>

namespace fgx01 {

namespace {

// The caption as shown: "&&" is an ampersand, a single "&" marks the access key.
QString shownCaption(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // The character after a marker is taken as it stands, so "&Open" gives "Open" and "A && B"
    // gives "A & B"; an "&" at the very end has nothing to mark and stays.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

// The first menu the action was added to; an action that sits only in a tool bar or menu bar gives
// null.
QMenu* menuOf(const QAction* action) {
  if (action == nullptr) return nullptr;
  for (QObject* owner : action->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(owner)) return menu;
  }
  return nullptr;
}

}  // namespace

MenuItemAccessible::MenuItemAccessible(QAction* action) : action_(action) {}

bool MenuItemAccessible::wanted(const QAction* action) {
  const QString caption = action->text();
  return !action->isSeparator() && caption != caption.trimmed() && menuOf(action) != nullptr;
}

QMenu* MenuItemAccessible::menu() const {
  return menuOf(action_);
}

bool MenuItemAccessible::isValid() const {
  return menu() != nullptr;
}

QObject* MenuItemAccessible::object() const {
  return action_;
}

QWindow* MenuItemAccessible::window() const {
  QMenu* owner = menu();
  // Null is possible with a menu too, since a widget has no window handle before its native window
  // is created.
  return owner != nullptr ? owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* MenuItemAccessible::parent() const {
  return QAccessible::queryAccessibleInterface(menu());
}

QAccessibleInterface* MenuItemAccessible::child(int) const {
  return nullptr;
}

int MenuItemAccessible::childCount() const {
  return 0;
}

int MenuItemAccessible::indexOfChild(const QAccessibleInterface*) const {
  return -1;
}

QAccessibleInterface* MenuItemAccessible::childAt(int, int) const {
  return nullptr;
}

QRect MenuItemAccessible::rect() const {
  QMenu* owner = menu();
  if (owner == nullptr) return {};
  // The menu gives the geometry in its own coordinates, but accessibility clients expect screen
  // positions. Only the corner needs mapping; the size stays.
  const QRect local = owner->actionGeometry(action_);
  return {owner->mapToGlobal(local.topLeft()), local.size()};
}

QAccessible::Role MenuItemAccessible::role() const {
  return QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const {
  QAccessible::State state;
  QMenu* owner = menu();
  if (owner == nullptr || action_ == nullptr) {
    state.invalid = true;
    return state;
  }
  state.invisible = owner->isHidden() || !action_->isVisible();
  state.focusable = true;
  state.focused = owner->activeAction() == action_;
  state.disabled = !action_->isEnabled();
  state.checkable = action_->isCheckable();
  state.checked = action_->isChecked();
  return state;
}

QString MenuItemAccessible::text(QAccessible::Text kind) const {
  if (action_ == nullptr) return {};
  switch (kind) {
    case QAccessible::Name:
      // Markers go first and blanks second: " &Open " becomes " Open " and then "Open".
      return shownCaption(action_->text()).trimmed();
    case QAccessible::Description:
      return action_->statusTip();
    case QAccessible::Accelerator:
      return action_->shortcut().toString(QKeySequence::NativeText);
    default:
      return {};
  }
}

void MenuItemAccessible::setText(QAccessible::Text, const QString&) {}

void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the pointer turns into void*: the action interface is a second base
  // class, so its address differs from that of the object's first base.
  return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                              : nullptr;
}

QStringList MenuItemAccessible::actionNames() const {
  if (action_ == nullptr || !action_->isEnabled()) return {};
  return {pressAction()};
}

// As a click on the item does: the action is triggered, and its handler runs.
void MenuItemAccessible::doAction(const QString& action) {
  if (action == pressAction() && action_ != nullptr && action_->isEnabled()) action_->trigger();
}

QStringList MenuItemAccessible::keyBindingsForAction(const QString&) const {
  return {};
}

}  // namespace fgx01
