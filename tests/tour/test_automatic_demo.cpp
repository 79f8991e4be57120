// The automatic backup demonstration from page 6 to page 7 on the demo disk, on a clock the
// test moves past the due minute: the hourly schedule one minute ahead, the compact and
// minimized main window with its caption, the waiting message that cannot be closed, the
// scheduled backup, the final message in a window of its own, then the full window and page 7.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>
#include <cmath>

#include "tour/demo_driver.h"
#include "tour/schedule_support.h"
#include "views/text.h"

namespace vexa {
namespace {

using test::at;
using test::scheduledAt;
using test::TourRun;

constexpr double H = ops::kHourDays;

struct Started {
  TourRun r;
  ManualClock* clock = nullptr;
  std::array<uint32_t, 25> userColours{};
  explicit Started(double now) {
    userColours = test::currentColours(*r.w);
    r.startToPage1();
    auto c = std::make_unique<ManualClock>(now, 5000);
    clock = c.get();
    r.p->useClock(std::move(c));
    r.p->TourPage = TourPage::AutomaticDemo;
    r.w->tour.peek()->Show();
  }
  void pressNext() { QTest::mouseClick(r.w->tour.peek()->Command1, Qt::LeftButton); }
};

// The right-most column with ink in the first line of the text area.
int lastInkColumn(const QImage& img, QColor back) {
  for (int x = img.width() - 1; x >= 0; --x)
    for (int y = 0; y < 14; ++y)
      if (img.pixelColor(x, y) != back) return x;
  return -1;
}

TEST(AutomaticBackupDemo, FromPageSixToPageSevenByTheSystemsVersion) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  struct Case {
    const char* major;
    int top, compactWidth;
    const char* firstLine;
    bool widened;  // the design's text area is too narrow for the line
  };
  const Case cases[] = {
      {"4", 5460, 5980,
       "When the system time equals the time shown on the taskbar, VexaCopy will perform the", true},
      {"5", 4740, 6160,
       "When the system time equals the time shown in the icon, VexaCopy will perform the", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("major version ") + c.major);
    test::EnvGuard version("VEXATOUR_NT_MAJOR", c.major);
    const double started = at(1997, 7, 14, 10, 37, 50);
    Started s(started);
    const uint16_t marksBefore = s.r.p->Backups[0].Marks;
    test::DemoDriver demo(s.r, *s.clock);
    s.pressNext();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(demo.waited);
    EXPECT_EQ(demo.flags, 392);
    EXPECT_TRUE(demo.enableChecked);
    EXPECT_DOUBLE_EQ(demo.nextBackup, scheduledAt(1997, 7, 14, 10, 38));
    EXPECT_TRUE(demo.mainMinimized);
    EXPECT_EQ(demo.windowMode, 2u);
    EXPECT_EQ(demo.mainWidthTw, c.compactWidth);
    EXPECT_EQ(demo.captionAfterFirstTick, "VexaCopy -  10:38 am");
    EXPECT_EQ(demo.waitingCaption, "Automatic Backup Demonstration");
    EXPECT_EQ(demo.waitingTop, c.top);
    EXPECT_EQ(demo.waitingState, 0);
    EXPECT_FALSE(demo.waitingCloseEnabled);
    EXPECT_TRUE(demo.waitingSurvivedClose);
    // The first line whole: its last letter ends inside the text area.
    forms::frmTourMess like;
    kit::setWidthTw(like.Picture1, demo.waitingTextWidth);
    const QImage want = test::drawnLike(*like.Picture1, [&](kit::PictureBox& b) {
      b.Print(4, 0, c.firstLine);
      b.Print(4, 16, "scheduled backup.");
    });
    const QColor back = like.Picture1->backColor();
    QFont outlines = like.Picture1->fontV();
    outlines.setHintingPreference(QFont::PreferNoHinting);
    const int lineEnd = 4 + std::max(like.Picture1->TextWidth(c.firstLine),
                                     int(std::ceil(QFontMetricsF(outlines).horizontalAdvance(c.firstLine))));
    EXPECT_LE(lineEnd, demo.waitingText.width());
    EXPECT_EQ(demo.waitingText.copy(0, 0, lineEnd + 1, demo.waitingText.height()),
              want.copy(0, 0, lineEnd + 1, want.height()));
    EXPECT_GE(lastInkColumn(demo.waitingText, back), 4 + like.Picture1->TextWidth(c.firstLine) - 3);
    // Wider than the design only by what the line needs, and the window with it.
    forms::frmTourMess design;
    const int designArea = design.Picture1->areaSize().width();
    EXPECT_EQ(demo.waitingText.width(), std::max(designArea, lineEnd));
    EXPECT_EQ(demo.waitingWidth - design.width(), demo.waitingText.width() - designArea);
    EXPECT_EQ(demo.waitingText.width() > designArea, c.widened);

    ASSERT_TRUE(demo.finalShown);
    EXPECT_TRUE(demo.finalIsNewWindow);
    EXPECT_TRUE(demo.finalModal);
    EXPECT_EQ(demo.finalCaption, "Automatic Backup Demonstration");
    EXPECT_EQ(demo.finalTop, c.top);
    EXPECT_EQ(demo.finalState, 2);
    EXPECT_TRUE(demo.finalCloseEnabled);

    Program& p = *s.r.p;
    EXPECT_EQ(p.TourPage, TourPage::DirectoryPanes);
    forms::frmTour* t = s.r.w->tour.peek();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->caption(), "Understanding the Directory Panes");
    forms::frmMain& m = *s.r.w->main.peek();
    EXPECT_EQ(p.State.WindowMode, 0u);
    EXPECT_EQ(m.windowStateV(), kit::WindowState::Normal);
    EXPECT_EQ(m.caption(), "VexaCopy Backup and Restore Strategy");
    EXPECT_TRUE(m.Picture1->isVisibleTo(&m));
    // Page 7 loaded the first partition's root into the panes again.
    EXPECT_EQ(p.State.SelectedPartition, 0);
    EXPECT_GT(p.fs.dir.PairCount, 0);
    // The scheduled backup recorded its time; the schedule is an hour on and stays armed.
    EXPECT_DOUBLE_EQ(p.Backups[0].LastBackup, scheduledAt(1997, 7, 14, 10, 38) + 0.5 / 86400);
    EXPECT_NEAR(p.State.NextBackup, scheduledAt(1997, 7, 14, 10, 38) + H, 1e-9);
    EXPECT_EQ(p.schedule.MinimizedCaption, "VexaCopy -  11:38 am");
    EXPECT_EQ(p.ScheduleWatch, kWatchArmed);
    EXPECT_FALSE(p.schedule.DemonstrationWaiting);
    EXPECT_FALSE(s.r.w->tourMess.loaded());
    EXPECT_FALSE(s.r.w->message.loaded());
    EXPECT_EQ(p.Backups[0].Marks, marksBefore);
    EXPECT_EQ(s.r.ends, 0);
  }
}

// The demonstration does not hang: a due minute that went by without a tick (the machine
// was busy) still runs its backup at the next tick.
TEST(AutomaticBackupDemo, ADueMinuteMissedStillRunsTheBackup) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  Started s(at(1997, 7, 14, 10, 37, 50));
  test::DemoDriver demo(s.r, *s.clock, 150);
  s.pressNext();
  ASSERT_TRUE(demo.waited);
  ASSERT_TRUE(demo.finalShown);
  EXPECT_EQ(s.r.p->TourPage, TourPage::DirectoryPanes);
  EXPECT_DOUBLE_EQ(s.r.p->Backups[0].LastBackup, scheduledAt(1997, 7, 14, 10, 38) + 150.0 / 86400);
  EXPECT_NEAR(s.r.p->State.NextBackup, scheduledAt(1997, 7, 14, 10, 38) + H, 1e-9);
}

// The wall clock set back an hour while the demonstration waits (daylight saving time ends):
// the monotonic tick count says the due minute has come, and the backup runs then.
TEST(AutomaticBackupDemo, TheWallClockSetBackStillRunsTheBackupWhenItIsDue) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  const double started = at(1997, 10, 26, 2, 59, 50);
  Started s(started);
  test::DemoDriver demo(s.r, *s.clock, 0.5);
  demo.clockBackSeconds = 3600;
  s.pressNext();
  ASSERT_TRUE(demo.waited);
  ASSERT_TRUE(demo.finalShown);
  EXPECT_EQ(s.r.p->TourPage, 7);
  // Made at the wall clock's time, an hour before the minute it was scheduled for.
  const double due = ops::StartOfNextMinute(started);
  EXPECT_NEAR(s.r.p->Backups[0].LastBackup, due - 1.0 / 24 + 0.5 / 86400, 1e-6);
  EXPECT_NEAR(s.r.p->State.NextBackup, due + H, 1e-9);
  EXPECT_FALSE(s.r.p->schedule.DemonstrationWaiting);
  EXPECT_EQ(s.r.ends, 0);
}

// The main window closed while the demonstration waits: the wait ends, and the program with
// it, as Exit Tour would end it.
TEST(AutomaticBackupDemo, TheMainWindowClosedWhileItWaitsEndsTheProgram) {
  if (!test::haveFixtures()) GTEST_SKIP() << "no fixtures";
  Started s(at(1997, 7, 14, 10, 37, 50));
  test::DemoDriver demo(s.r, *s.clock);
  demo.instead = [&s] { s.r.w->main.peek()->requestClose(); };
  s.pressNext();
  ASSERT_TRUE(demo.waited);
  EXPECT_FALSE(demo.finalShown);
  EXPECT_EQ(s.r.ends, 1);
  EXPECT_TRUE(s.r.w->ended());
  for (bool loaded : {s.r.w->main.loaded(), s.r.w->tour.loaded(), s.r.w->tourMess.loaded(),
                      s.r.w->automatic.loaded()})
    EXPECT_FALSE(loaded);
  EXPECT_EQ(s.r.p->Backups[0].LastBackup, 0);
  EXPECT_EQ(test::currentColours(*s.r.w), s.userColours);
}

}  // namespace
}  // namespace vexa
