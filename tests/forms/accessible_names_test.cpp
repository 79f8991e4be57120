// Every control that has a caption is named by it for assistive technology, on every form.
#include <gtest/gtest.h>

#include <QAccessible>
#include <memory>

#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "kit/kit.h"

namespace vexa::forms {
namespace {

QString nameOf(QWidget* w) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(QAccessible::Name) : QString();
}

template <class F>
void checkForm(const char* what) {
  SCOPED_TRACE(what);
  auto f = std::make_unique<F>();
  int named = 0;
  for (kit::Button* b : f->template findChildren<kit::Button*>()) {
    if (b->caption().isEmpty()) continue;
    EXPECT_EQ(nameOf(b), b->caption()) << b->objectName().toStdString();
    ++named;
  }
  for (kit::Label* l : f->template findChildren<kit::Label*>()) {
    if (l->caption().isEmpty()) continue;
    EXPECT_EQ(nameOf(l).trimmed(), l->caption().trimmed()) << l->objectName().toStdString();
    ++named;
  }
  for (kit::OptionButton* o : f->template findChildren<kit::OptionButton*>())
    EXPECT_EQ(nameOf(o), o->text()) << o->objectName().toStdString();
  for (kit::CheckBox* c : f->template findChildren<kit::CheckBox*>())
    EXPECT_EQ(nameOf(c), c->text()) << c->objectName().toStdString();
  EXPECT_GT(named, 0) << "a form with no captioned control";
}

TEST(AccessibleNames, EveryCaptionedControlIsNamedByItsCaption) {
  checkForm<frmMain>("frmMain");
  checkForm<frmTour>("frmTour");
  checkForm<frmMessage>("frmMessage");
  checkForm<frmAuto>("frmAuto");
  checkForm<frmInt>("frmInt");
  checkForm<frmBoot>("frmBoot");
  checkForm<frmOptions>("frmOptions");
  checkForm<frmStartup>("frmStartup");
}

}  // namespace
}  // namespace vexa::forms
