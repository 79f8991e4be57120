// The tour by keyboard: F6 between the tour window and the main window with the page's
// control focused (or its menu open at its entry), and back; Enter and Escape on the
// windows that have no button.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QKeySequence>
#include <QTest>
#include <QTimer>

#include "forms/frmMessage.h"
#include "forms/frmTourMess.h"
#include "shell/harness.h"
#include "shell/message.h"
#include "tour/tour.h"

namespace vexa {
namespace {

using test::TourRun;

// The tour at `page` over the main window, both shown, the tour window active.
forms::frmTour& tourAt(TourRun& r, int page) {
  r.startToPage1();
  r.p->TourPage = int16_t(page);
  r.w->main.peek()->Show();
  r.w->tour.peek()->Show();
  forms::frmTour& t = *r.w->tour.peek();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&t));
  return t;
}

TEST(TourKeys, F6FocusesTheControlThePageAsksForAndComesBack) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  struct Case {
    int page;
    const char* control;
  } cases[] = {{1, "Command1"}, {3, "Command2"}, {4, "Command7"}, {7, "Picture1"}, {8, "Command8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    TourRun r;
    forms::frmTour& t = tourAt(r, c.page);
    forms::frmMain& m = *r.w->main.peek();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &t, Qt::Key_F6);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    ASSERT_NE(m.focusWidget(), nullptr);
    EXPECT_EQ(m.focusWidget()->objectName(), c.control);
    // And back: the page's button has the focus in the tour window.
    QTest::keyClick(m.focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    EXPECT_EQ(t.focusWidget(), t.Command1->isVisibleTo(&t) ? t.Command1 : t.Command3);
    EXPECT_EQ(r.p->TourPage, c.page) << "switching windows presses nothing";
  }
}

TEST(TourKeys, F6OnPageFiveOpensTheAutomaticMenuAtSelect) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  forms::frmTour& t = tourAt(r, 5);
  forms::frmMain& m = *r.w->main.peek();
  QTest::keyClick(t.focusWidget(), Qt::Key_F6);
  QMenu* menu = m.AUTOMATIC_MENU->menu();
  ASSERT_NE(menu, nullptr);
  // Once the main window is active, so that the menu keeps the keys.
  EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(m.isActiveWindow());
  EXPECT_EQ(menu->activeAction(), m.AUTOMATIC_SELECT->action());
  menu->close();
}

TEST(TourKeys, F6OnPageNineHighlightsTheIntegrityMenuAndEnterChoosesIt) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  TourRun r;
  forms::frmTour& t = tourAt(r, 9);
  forms::frmMain& m = *r.w->main.peek();
  QTest::keyClick(t.focusWidget(), Qt::Key_F6);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  EXPECT_TRUE(QTest::qWaitFor([&m] { return m.menuBar()->activeAction() == m.INTEGRITY_MENU->action(); }, 2000));
  EXPECT_EQ(QApplication::focusWidget(), m.menuBar());
  // Enter chooses it: the integrity dialog comes up (closed from the queue).
  bool dialogUp = false;
  QTimer::singleShot(0, &r.context, [&r, &dialogUp] {
    if (forms::frmInt* d = r.w->integrity.peek(); d && d->isModalShowing()) {
      dialogUp = true;
      d->Unload();
    }
  });
  QTest::keyClick(m.menuBar(), Qt::Key_Return);
  EXPECT_TRUE(dialogUp);
  EXPECT_EQ(r.p->TourPage, 10);
}

TEST(TourKeys, APageOpensWithNextFocusedOrExitTourWithoutNext) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  for (int page : {2, 3, 6, 9, 10, 11}) {
    SCOPED_TRACE("page " + std::to_string(page));
    TourRun r;
    forms::frmTour& t = tourAt(r, page);
    EXPECT_EQ(QApplication::focusWidget(), t.Command1->isVisibleTo(&t) ? t.Command1 : t.Command3);
  }
}

// Enter, the keypad's Enter and Escape close a message without buttons, as its Close
// command does; the window has the keyboard from the start.
TEST(MessageKeys, EnterAndEscapeCloseAMessageWithoutButtons) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    TourRun r(test::kNoDrives);
    bool hadFocus = false, closed = false;
    QTimer::singleShot(0, &r.context, [&] {
      forms::frmMessage* f = r.w->message.peek();
      if (!f || !f->isModalShowing() || !QTest::qWaitForWindowActive(f)) return;
      hadFocus = QApplication::focusWidget() == f;
      QTest::keyClick(f, key);
      closed = f->unloaded();
      if (!closed) f->Unload();
    });
    shell::ShowMessage(*r.w, "A message without buttons.", 0);
    EXPECT_TRUE(hadFocus);
    EXPECT_TRUE(closed);
  }
}

TEST(MessageKeys, AMessageWithButtonsIsLeftToThem) {
  TourRun r(test::kNoDrives);
  bool stayed = false;
  QTimer::singleShot(0, &r.context, [&] {
    forms::frmMessage* f = r.w->message.peek();
    if (!f || !f->isModalShowing()) return;
    QTest::keyClick(f, Qt::Key_Escape);  // not a button-less window: Escape is nothing here
    stayed = !f->unloaded();
    QTest::keyClick(f->Command2, Qt::Key_Return);  // Yes, focused, answers
  });
  EXPECT_EQ(shell::ShowMessage(*r.w, "Go on?", 2), 0);
  EXPECT_TRUE(stayed);
}

TEST(MessageKeys, TheTourMessageClosesByKeysOnlyWhenItsCloseCommandIsThere) {
  for (bool greyed : {true, false}) {
    SCOPED_TRACE(greyed ? "Close greyed" : "Close enabled");
    TourRun r(test::kNoDrives);
    forms::frmTourMess& m = r.w->tourMess.get();
    m.Show();
    m.setCloseCommandEnabled(!greyed);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    // Its text has the keyboard, so that a reader reads it at once; the keys reach the window.
    EXPECT_EQ(QApplication::focusWidget(), m.Picture1);
    QTest::keyClick(m.Picture1, Qt::Key_Escape);
    EXPECT_EQ(m.unloaded(), !greyed);
    if (greyed) m.Unload();
  }
}

}  // namespace
}  // namespace vexa
