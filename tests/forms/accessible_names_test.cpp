// What assistive technology is told about every form: its role and caption, a name for every
// control it is shown (captions without the design's blanks, boxes by their labels), option
// buttons as radio buttons of their frame, and nothing of what is hidden.
#include <gtest/gtest.h>

#include <QAccessible>
#include <functional>
#include <memory>

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"
#include "kit/kit.h"

namespace vexa::forms {
namespace {

QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
QString nameOf(QObject* w) {
  QAccessibleInterface* i = iface(w);
  return i ? i->text(QAccessible::Name) : QString();
}

// Every interface below `root` that a reader is shown, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* c = root->child(i);
    if (!c) continue;
    visit(c);
    // A menu-bar entry holds its closed pop-up menu, as every menu bar does.
    if (c->role() != QAccessible::MenuBar) walk(c, visit);
  }
}

// Roles a reader treats as controls or content to be named (not the containers).
bool needsName(QAccessible::Role r) {
  switch (r) {
    case QAccessible::Client:
    case QAccessible::Grouping:
    case QAccessible::MenuBar:
    case QAccessible::Separator:
      return false;
    default:
      return true;
  }
}

template <class F>
void checkForm(const char* what, QAccessible::Role role) {
  SCOPED_TRACE(what);
  auto f = std::make_unique<F>();
  QAccessibleInterface* top = iface(f.get());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->role(), role);
  EXPECT_EQ(top->text(QAccessible::Name), f->caption());
  for (kit::Button* b : f->template findChildren<kit::Button*>())
    if (!b->caption().trimmed().isEmpty()) {
      EXPECT_EQ(nameOf(b), b->caption().trimmed()) << b->objectName().toStdString();
    }
  for (kit::OptionButton* o : f->template findChildren<kit::OptionButton*>()) {
    EXPECT_EQ(iface(o)->role(), QAccessible::RadioButton) << o->objectName().toStdString();
    EXPECT_EQ(nameOf(o), o->text().trimmed()) << o->objectName().toStdString();
    // One group: the frame they sit in.
    EXPECT_EQ(iface(o)->parent()->role(), QAccessible::Grouping);
    EXPECT_EQ(iface(o)->parent()->object(), o->parentWidget());
  }
  int shown = 0;
  walk(top, [&](QAccessibleInterface* c) {
    ++shown;
    if (auto* w = qobject_cast<QWidget*>(c->object())) {
      EXPECT_FALSE(w->isHidden()) << "a hidden control is shown to a reader: "
                                  << w->objectName().toStdString();
    }
    // The message's label gets its text when a message is shown.
    auto* label = qobject_cast<kit::Label*>(c->object());
    if (needsName(c->role()) && !(label && label->caption().isEmpty())) {
      EXPECT_FALSE(c->text(QAccessible::Name).trimmed().isEmpty())
          << "unnamed " << c->role() << " "
          << (c->object() ? c->object()->objectName().toStdString() : std::string("(row)"));
    }
    const QString n = c->text(QAccessible::Name);
    if (c->role() != QAccessible::ListItem && c->role() != QAccessible::EditableText) {
      EXPECT_EQ(n, n.trimmed()) << "a name with stray blanks: '" << n.toStdString() << "'";
    }
  });
  EXPECT_GT(shown, 0);
}

TEST(AccessibleNames, EveryShownControlIsNamedAndEveryWindowHasItsRole) {
  checkForm<frmMain>("frmMain", QAccessible::Window);
  checkForm<frmTour>("frmTour", QAccessible::Window);
  checkForm<frmMessage>("frmMessage", QAccessible::Dialog);
  checkForm<frmTourMess>("frmTourMess", QAccessible::Dialog);
  checkForm<frmAuto>("frmAuto", QAccessible::Dialog);
  checkForm<frmInt>("frmInt", QAccessible::Dialog);
  checkForm<frmBoot>("frmBoot", QAccessible::Dialog);
  checkForm<frmOptions>("frmOptions", QAccessible::Dialog);
}

TEST(AccessibleNames, BoxesAndSpinBarsAreNamedByTheirLabels) {
  frmMain m;
  EXPECT_EQ(nameOf(m.Date), "Date");
  EXPECT_EQ(nameOf(m.Time), "Time");
  frmAuto a;
  EXPECT_EQ(nameOf(a.Text3), "Hour");
  EXPECT_EQ(nameOf(a.Scroll3), "Hour");
  EXPECT_EQ(nameOf(a.Text4), "Minute");
  EXPECT_EQ(nameOf(a.Scroll4), "Minute");
  EXPECT_EQ(nameOf(a.Text1), "Automatic backup scheduled for");
  // A label that changes its text renames its box.
  a.Label2->setCaption(" Day");
  EXPECT_EQ(nameOf(a.Text2), "Day");
  frmInt i;
  EXPECT_EQ(nameOf(i.Text1), "Backup Integrity check scheduled for");
}

TEST(AccessibleNames, HiddenControlsAreLeftOutAndComeBackWhenShown) {
  frmMain m;
  QAccessibleInterface* client = iface(m.client());
  auto shownInClient = [&](QWidget* w) {
    for (int i = 0; i < client->childCount(); ++i)
      if (client->child(i)->object() == w) return true;
    return false;
  };
  EXPECT_FALSE(shownInClient(m.LegendFrame)) << "the progress view's frame is hidden";
  EXPECT_TRUE(shownInClient(m.Picture1));
  QAccessibleInterface* frame = iface(m.LegendFrame);
  m.LegendFrame->show();
  EXPECT_TRUE(shownInClient(m.LegendFrame));
  EXPECT_EQ(frame->childCount(), 4);
  m.Status11->hide();
  EXPECT_EQ(frame->childCount(), 3);
  m.Status11->show();
  EXPECT_EQ(frame->childCount(), 4);
}

}  // namespace
}  // namespace vexa::forms
