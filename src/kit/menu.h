// Menus with numbered entries (control arrays with indexes); a form builds them with its
// addMenu and addEntry.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace vexa::kit {

class MenuEntry : public QObject {
  Q_OBJECT
 public:
  MenuEntry(QObject* parent, QAction* action, QMenu* menu, int index, const QString& name);
  int index() const { return index_; }
  QString name() const { return name_; }
  QString caption() const;
  void setEnabled(bool on);
  bool enabled() const;
  void setChecked(bool on);
  bool checked() const;
  void setVisible(bool on);
  QAction* action() const { return action_; }
  QMenu* menu() const { return menu_; }  // set for a top-level menu that has entries
  // Runs the entry as a user's choice would (for tests and keyboard-less use).
  void trigger();
 signals:
  void Click();

 private:
  friend class Form;
  void onTriggered();
  QAction* action_;
  bool checked_ = false;
  QMenu* menu_;
  MenuEntry* owner_ = nullptr;  // the top-level menu of an entry
  int index_;
  QString name_;
};

}  // namespace vexa::kit
