// The tour to assistive technology: the page's lines, drawn as pictures, are a text object
// read through its text interface, a paragraph per block; the buttons go by their captions; Tab moves between the text
// and the buttons and Enter presses the focused one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "shell/harness.h"
#include "tour/pages.h"
#include "tour/tour.h"

namespace vexa {
namespace {

using test::TourRun;

QString accessible(QObject* w, QAccessible::Text t) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(t) : QString("<no interface>");
}

QString textOf(QObject* w) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  QAccessibleTextInterface* t = i ? i->textInterface() : nullptr;
  return t ? t->text(0, t->characterCount()) : QString("<no text interface>");
}

// The page's lines as a reader gets them: the lines of a block joined by a blank, a line
// break between blocks (a step wider than a line's 16 pixels).
QString expectedText(int page) {
  QString out;
  int lastY = 0;
  bool first = true;
  for (const tour::PageLine& l : tour::pageLines(page)) {
    if (!first) out += l.y - lastY > 16 ? "\n" : " ";
    out += QString::fromStdString(l.text).trimmed();
    lastY = l.y;
    first = false;
  }
  return out;
}

TEST(TourAccessible, EveryPageIsReadThroughTheTextInterfaceAParagraphPerBlock) {
  for (int page : {0, 1, 6, 7, 9, 10}) {
    SCOPED_TRACE("page " + std::to_string(page));
    TourRun r(test::kNoDrives);
    r.p->TourPage = int16_t(page);
    r.w->tour->Show();
    forms::frmTour& t = r.w->tour.get();
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(t.Picture1);
    EXPECT_EQ(i->role(), QAccessible::EditableText);
    EXPECT_TRUE(i->state().readOnly);
    EXPECT_EQ(textOf(t.Picture1), expectedText(page));
    // The text object belongs to the tour window.
    EXPECT_EQ(i->parent()->parent()->object(), &t);
  }
  // Spot checks of the joining: page 6 opens with a blank that is not read, page 1's second
  // block follows a line break.
  EXPECT_TRUE(expectedText(6).startsWith("If you have set a backup schedule, whenever"));
  EXPECT_TRUE(expectedText(1).contains("quality of the backup.\nTo continue the tour"));
}

// The events a reader hears are checked through the accessibility bus (tests/e2e); here, the
// text a reader finds after a page change in the window that stays open.
TEST(TourAccessible, ANewPageInTheSameWindowReplacesTheText) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::IntegrityCheck;
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  r.p->TourPage = TourPage::Summary;
  tour::ShowTourPage(*r.w);
  EXPECT_EQ(textOf(t.Picture1), expectedText(10));
  EXPECT_FALSE(textOf(t.Picture1).contains("Integrity scheduler"));
}

TEST(TourAccessible, TheWindowsDescriptionTellsTheKeys) {
  TourRun r(test::kNoDrives);
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  const QString d = accessible(&t, QAccessible::Description);
  for (const char* key : {"F6", "Tab", "Enter", "Escape", "Backspace", "Space", "Page Up", "Home"})
    EXPECT_TRUE(d.contains(key)) << key << " in: " << d.toStdString();
  EXPECT_EQ(accessible(&t, QAccessible::Name), t.caption());
}

TEST(TourAccessible, ButtonsAreNamedByTheirCaptions) {
  TourRun r(test::kNoDrives);
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  EXPECT_EQ(accessible(t.Command1, QAccessible::Name), "Next");
  EXPECT_EQ(accessible(t.Command3, QAccessible::Name), "Exit Tour");
}

TEST(TourAccessible, TabMovesBetweenTheButtonsAndTheTextAndEnterPressesTheFocusedOne) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::BackedUp;
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
  EXPECT_EQ(QApplication::focusWidget(), t.Command1) << "a page with Next opens with it focused";
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Command3);
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Picture1);
  QTest::keyClick(&t, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), t.Command1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(r.p->TourPage, TourPage::Restore);  // Next was pressed
  // Page 3 hides Next: Exit Tour has the focus, in the same window.
  EXPECT_EQ(r.w->tour.peek(), &t);
  EXPECT_EQ(t.focusWidget(), t.Command3);
}

}  // namespace
}  // namespace vexa
