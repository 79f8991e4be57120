#include "kit/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "kit/form.h"

namespace vexa::kit {

MenuEntry::MenuEntry(QObject* parent, QAction* action, QMenu* menu, int index,
                     const QString& name)
    : QObject(parent), action_(action), menu_(menu), index_(index), name_(name) {
  connect(action_, &QAction::triggered, this, &MenuEntry::onTriggered);
}

void MenuEntry::onTriggered() {
  // The program sets check marks itself; choosing an entry does not toggle it.
  if (action_->isCheckable() && action_->isChecked() != checked_) action_->setChecked(checked_);
  emit Click();
}

QString MenuEntry::caption() const { return action_->text(); }

void MenuEntry::setEnabled(bool on) { action_->setEnabled(on); }
bool MenuEntry::enabled() const { return action_->isEnabled(); }

void MenuEntry::setChecked(bool on) {
  checked_ = on;
  if (on) action_->setCheckable(true);
  action_->setChecked(on);
}

bool MenuEntry::checked() const { return checked_; }

void MenuEntry::setVisible(bool on) { action_->setVisible(on); }

void MenuEntry::trigger() {
  if (!action_->isEnabled() || !action_->isVisible()) return;
  // A greyed menu greys its entries too.
  if (owner_ && (!owner_->enabled() || !owner_->action_->isVisible())) return;
  if (menu_) return;  // a menu with entries opens; it is not chosen itself
  onTriggered();
}

// ---------------------------------------------------------------------------------------
// A form's menus

MenuEntry* Form::addMenu(const QString& name, int index, const QString& caption) {
  if (!menuBar_) {
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->show();
  }
  QAction* a = menuBar_->addAction(caption);
  auto* e = new MenuEntry(this, a, nullptr, index, name);
  entries_[index] = e;
  if (designH_)
    applyGeometry();  // the design's client area lies below the menu bar
  else
    layoutClient();
  return e;
}

MenuEntry* Form::addEntry(MenuEntry* menu, const QString& name, int index,
                          const QString& caption) {
  if (!menu->menu_) {
    // The first entry turns the clickable menu-bar item into a drop-down menu.
    auto* m = new QMenu(menu->caption(), this);
    menu->action_->setMenu(m);
    menu->menu_ = m;
  }
  QAction* a = menu->menu_->addAction(caption);
  auto* e = new MenuEntry(this, a, nullptr, index, name);
  e->owner_ = menu;
  entries_[index] = e;
  return e;
}

void Form::addSeparator(MenuEntry* menu) {
  if (menu->menu_) menu->menu_->addSeparator();
}

MenuEntry* Form::menuEntry(int index) const {
  auto it = entries_.find(index);
  return it == entries_.end() ? nullptr : it->second;
}

}  // namespace vexa::kit
