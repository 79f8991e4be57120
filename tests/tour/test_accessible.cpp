// The tour to assistive technology: the page's lines, drawn as pictures, are read through
// the text area's accessible name and description; the buttons go by their captions; Tab
// moves between them and Enter presses the focused one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "shell/harness.h"
#include "tour/pages.h"
#include "tour/tour.h"

namespace vexa {
namespace {

using test::TourRun;

QString accessible(QWidget* w, QAccessible::Text t) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(t) : QString("<no interface>");
}

TEST(TourAccessible, EveryPagesLinesAreTheTextAreasDescription) {
  for (int page : {0, 1, 7, 9, 10}) {
    SCOPED_TRACE("page " + std::to_string(page));
    TourRun r(test::kNoDrives);
    r.p->TourPage = int16_t(page);
    r.w->tour->Show();
    forms::frmTour& t = r.w->tour.get();
    QStringList want;
    for (const tour::PageLine& l : tour::pageLines(page))
      want << QString::fromStdString(l.text).trimmed();
    const QStringList got = accessible(t.Picture1, QAccessible::Description).split('\n');
    EXPECT_EQ(got, want);
    EXPECT_EQ(accessible(t.Picture1, QAccessible::Name), want.front());
  }
}

TEST(TourAccessible, ANewPageReplacesTheOldLines) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::IntegrityCheck;
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  r.p->TourPage = TourPage::Summary;
  tour::ShowTourPage(*r.w);
  const QString d = accessible(t.Picture1, QAccessible::Description);
  EXPECT_TRUE(d.startsWith("VexaCopy is designed to be fast")) << d.toStdString();
  EXPECT_FALSE(d.contains("Integrity scheduler")) << d.toStdString();
}

TEST(TourAccessible, ButtonsAreNamedByTheirCaptions) {
  TourRun r(test::kNoDrives);
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  EXPECT_EQ(accessible(t.Command1, QAccessible::Name), "Next");
  EXPECT_EQ(accessible(t.Command3, QAccessible::Name), "Exit Tour");
}

TEST(TourAccessible, TabMovesBetweenTheButtonsAndEnterPressesTheFocusedOne) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::BackedUp;
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
  t.Command3->setFocus();
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Command1);
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Command3);
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Command1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(r.p->TourPage, TourPage::Restore);  // Next was pressed
}

}  // namespace
}  // namespace vexa
