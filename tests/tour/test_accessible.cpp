// The tour to assistive technology: the page's lines, drawn as pictures, are a text object
// read through its text interface, a paragraph per block; the buttons go by their captions; Tab moves between the text
// and the buttons and Enter presses the focused one.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <QToolTip>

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

TEST(TourAccessible, TheWindowsDescriptionIsThePagesFirstSentence) {
  const struct {
    int page;
    const char* opening;
  } cases[] = {
      {0, "Welcome to a tour of The VexaCopy Backup and Restore Strategy"},  // a paragraph of its own
      {1, "When you initially install your backup disk it must be 'Verified' to determine the "
          "location of any bad sectors."},  // across rows, up to its period
      {6, "If you have set a backup schedule, whenever you load VexaCopy you will be notified if "
          "a backup is pending."},  // the leading blank is not read
      {11, "To configure your system to use VexaCopy you require the following:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    TourRun r(test::kNoDrives);
    r.p->TourPage = int16_t(c.page);
    r.w->tour->Show();
    forms::frmTour& t = r.w->tour.get();
    EXPECT_EQ(accessible(&t, QAccessible::Description), c.opening);
    EXPECT_EQ(accessible(&t, QAccessible::Name), t.caption());
  }
}

TEST(TourAccessible, F1ShowsTheKeys) {
  TourRun r(test::kNoDrives);
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_TRUE(QToolTip::isVisible());
  const QString keys = QToolTip::text();
  for (const char* key : {"F6", "Tab", "Enter", "Escape", "Backspace", "Space", "Page Up", "Home", "arrows"})
    EXPECT_TRUE(keys.contains(key)) << key << " in: " << keys.toStdString();
  QToolTip::hideText();
  // The page text names the help key where the tour begins.
  EXPECT_TRUE(t.Picture1->readingText().endsWith("Press F1 for the keys."));
}

TEST(TourAccessible, AnArrowOnAButtonGoesIntoThePageTextNotToExitTour) {
  TourRun r(test::kNoDrives);
  r.w->tour->Show();
  forms::frmTour& t = r.w->tour.get();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
  ASSERT_EQ(QApplication::focusWidget(), t.Command1);
  for (Qt::Key k : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}) {
    t.Command1->setFocus();
    QTest::keyClick(t.Command1, k);
    EXPECT_EQ(QApplication::focusWidget(), t.Picture1) << k;
  }
  // In the text the arrows move its caret: Down reads on.
  t.Picture1->setCaret(0);
  QTest::keyClick(t.Picture1, Qt::Key_Down);
  EXPECT_GT(t.Picture1->caret(), 0);
}

TEST(TourAccessible, TheClosingPagesLinesAreReadApart) {
  TourRun r(test::kNoDrives);
  r.p->TourPage = TourPage::Closing;
  r.w->tour->Show();
  const QStringList lines = r.w->tour.get().Picture1->readingText().split('\n');
  ASSERT_GE(lines.size(), 8);
  EXPECT_TRUE(lines.back().startsWith("Email")) << lines.back().toStdString();
  EXPECT_TRUE(lines[lines.size() - 2].startsWith("Fax")) << lines[lines.size() - 2].toStdString();
  // Another page's rows make paragraphs again.
  r.p->TourPage = TourPage::Summary;
  tour::ShowTourPage(*r.w);
  EXPECT_LT(r.w->tour.get().Picture1->readingText().count('\n'), 4);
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
