// The main window's one-second clock on a clock the test moves: the Date and Time boxes, the
// watch's three states, the minimized caption, the scheduled backup at its due minute and a
// missed minute's move to the next period; the X key; and no tick inside an operation.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <thread>

#include "forms/frmMain.h"
#include "forms/frmTourMess.h"
#include "ops/progress.h"
#include "schedule/clock.h"
#include "tour/schedule_support.h"

namespace vexa {
namespace {

using test::at;
using test::ScheduleRun;
using test::scheduledAt;

constexpr double H = ops::kHourDays;

// The main window up with its clock stopped: the test runs the ticks itself.
forms::frmMain& mainWindow(ScheduleRun& r) {
  forms::frmMain& m = r.w().main.get();
  m.Timer1->setEnabled(false);
  m.Show();
  return m;
}

void armHourly(ScheduleRun& r, double next) {
  r.p().State.ScheduleFlags = kScheduleEnabled | kScheduleFiles | kHourly;
  r.p().State.NextBackup = next;
  r.p().schedule.MinimizedCaption = ops::MinimizedCaptionOf(next, {});
  r.p().ScheduleWatch = kWatchArmed;
}

TEST(ScheduleClock, TheDueMinuteRunsTheBackupAMissedOneMovesTheScheduleOn) {
  const double due = scheduledAt(1997, 7, 14, 10, 5);
  struct Case {
    const char* name;
    double tick;
    bool runs;
    double nextAfter;
  };
  const Case cases[] = {
      {"10:05:30, within the minute", at(1997, 7, 14, 10, 5, 30), true, due + H},
      {"10:05:59", at(1997, 7, 14, 10, 5, 59), true, due + H},
      // The minute added is a little under sixty seconds: 10:06:00 is past it.
      {"10:06:00, missed", at(1997, 7, 14, 10, 6, 0), false, due + H},
      {"12:30, missed by hours", at(1997, 7, 14, 12, 30, 0), false, due + 3 * H},
      {"10:04:59, not yet", at(1997, 7, 14, 10, 4, 59), false, due},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(c.tick);
    forms::frmMain& m = mainWindow(r);
    armHourly(r, due);
    schedule::ScheduleTick(r.w());
    EXPECT_EQ(r.p().Backups[0].LastBackup, c.runs ? c.tick : 0);
    EXPECT_EQ(r.p().schedule.ScheduledBackupDone, c.runs);
    EXPECT_NEAR(r.p().State.NextBackup, c.nextAfter, 1e-9);
    EXPECT_EQ(r.p().schedule.MinimizedCaption, ops::MinimizedCaptionOf(c.nextAfter, {}));
    // The enabled schedule stays armed for its next period, after a backup as after a
    // missed minute.
    EXPECT_EQ(r.p().ScheduleWatch, kWatchArmed);
    EXPECT_EQ(m.caption(), c.runs ? "Scheduled Backup" : "VexaCopy Backup and Restore Strategy");
    EXPECT_EQ(r.w().shell.TourMessageState, c.runs ? 1 : 0);
    EXPECT_FALSE(r.w().message.loaded()) << "the scheduled form shows no message";
    EXPECT_EQ(m.Time->text(), QString::fromStdString(platform::FormatDate(c.tick, " h:mm am/pm")));
    if (c.runs) {
      // And the next hour's backup follows, and the one after.
      for (int hour = 1; hour <= 2; ++hour) {
        SCOPED_TRACE(hour);
        r.p().schedule.ScheduledBackupDone = false;
        r.clock->set(due + hour * H + 10.0 / 86400);
        schedule::ScheduleTick(r.w());
        EXPECT_EQ(r.p().Backups[0].LastBackup, r.clock->Now());
        EXPECT_TRUE(r.p().schedule.ScheduledBackupDone);
        EXPECT_NEAR(r.p().State.NextBackup, due + (hour + 1) * H, 1e-9);
      }
    }
    if (!c.runs && c.tick > due) {
      // The next period's backup still happens.
      r.clock->set(r.p().State.NextBackup + 10.0 / 86400);
      schedule::ScheduleTick(r.w());
      EXPECT_EQ(r.p().Backups[0].LastBackup, r.clock->Now());
      EXPECT_TRUE(r.p().schedule.ScheduledBackupDone);
    }
  }
}

TEST(ScheduleClock, TheScheduledBackupOnTheMainWindow) {
  const double due = scheduledAt(1997, 7, 14, 10, 5);
  ScheduleRun r(at(1997, 7, 14, 10, 5, 10), 3);
  forms::frmMain& m = mainWindow(r);
  m.Selectscroll->setMax(2);
  m.Selectscroll->setValueV(2);
  r.p().State.SelectedPartition = 1;
  r.p().State.WindowMode = 2;
  m.setWindowStateV(kit::WindowState::Minimized);
  armHourly(r, due);
  r.p().schedule.TaskbarCaptionShown = true;
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(r.p().State.SelectedPartition, 0);
  EXPECT_EQ(m.Selectscroll->value(), 0);
  EXPECT_TRUE(m.Label1->isVisibleTo(&m));
  EXPECT_TRUE(m.closeCommandEnabled());
  EXPECT_FALSE(m.busyPointer());
  EXPECT_EQ(m.windowStateV(), kit::WindowState::Minimized);  // as it was
  EXPECT_EQ(m.caption(), "Scheduled Backup");
  EXPECT_FALSE(r.p().schedule.TaskbarCaptionShown);
  // The message window was drawn in state 1 without being shown.
  ASSERT_TRUE(r.w().tourMess.loaded());
  EXPECT_FALSE(r.w().tourMess.peek()->isVisible());
  EXPECT_EQ(kit::heightTw(r.w().tourMess.peek()->Picture1), 300);
}

TEST(ScheduleClock, AMinimizedWindowShowsTheNextBackupOnce) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
  forms::frmMain& m = mainWindow(r);
  armHourly(r, scheduledAt(1997, 7, 14, 10, 5));
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.caption(), "VexaCopy Backup and Restore Strategy");  // not minimized
  m.setWindowStateV(kit::WindowState::Minimized);
  r.clock->advance(1);
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.caption(), "VexaCopy -  10:05 am");
  EXPECT_TRUE(r.p().schedule.TaskbarCaptionShown);
  m.setCaption("another");
  r.clock->advance(1);
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.caption(), "another");
  m.setWindowStateV(kit::WindowState::Normal);
  r.clock->advance(1);
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.caption(), "another");  // restoring does not change it back
}

// A missed minute moves the schedule on, and the minimized window's caption follows it at once.
TEST(ScheduleClock, AfterAMissedMinuteTheCaptionShowsTheNextPeriod) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
  forms::frmMain& m = mainWindow(r);
  armHourly(r, scheduledAt(1997, 7, 14, 10, 5));
  m.setWindowStateV(kit::WindowState::Minimized);
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.caption(), "VexaCopy -  10:05 am");
  r.clock->set(at(1997, 7, 14, 10, 7, 0));  // no tick got through for two minutes
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(r.p().Backups[0].LastBackup, 0);
  EXPECT_EQ(m.caption(), "VexaCopy -  11:05 am");
  EXPECT_TRUE(r.p().schedule.TaskbarCaptionShown);
  EXPECT_EQ(r.p().ScheduleWatch, kWatchArmed);
}

TEST(ScheduleClock, AnIdleWatchOnlyKeepsTheClockAndTypingIsOverwritten) {
  const double due = scheduledAt(1997, 7, 14, 10, 5);
  ScheduleRun r(at(1997, 7, 14, 10, 5, 10));
  forms::frmMain& m = mainWindow(r);
  armHourly(r, due);
  r.p().ScheduleWatch = kWatchIdle;
  m.setWindowStateV(kit::WindowState::Minimized);
  QTest::keyClicks(m.Date, "typed");
  QTest::keyClicks(m.Time, "typed");
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.Date->text(), " Monday - July 14, 1997");
  EXPECT_EQ(m.Time->text(), " 10:05 am");
  EXPECT_EQ(r.p().Backups[0].LastBackup, 0);
  EXPECT_DOUBLE_EQ(r.p().State.NextBackup, due);
  EXPECT_EQ(m.caption(), "VexaCopy Backup and Restore Strategy");
  r.clock->advance(3600);
  schedule::ScheduleTick(r.w());
  EXPECT_EQ(m.Time->text(), " 11:05 am");
  EXPECT_DOUBLE_EQ(r.p().State.NextBackup, due);
}

TEST(ScheduleClock, TheXKeyInTheDateAndTimeBoxesRenamesCommand3) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
  forms::frmMain& m = mainWindow(r);
  const ProgramState before = r.p().State;
  QTest::keyClick(m.Time, Qt::Key_A);
  EXPECT_EQ(m.Command3->caption(), "Files");
  QTest::keyClick(m.Time, Qt::Key_X);
  EXPECT_EQ(m.Command3->caption(), "Tech");
  QTest::keyClick(m.Date, Qt::Key_X);
  EXPECT_EQ(m.Command3->caption(), "Compare");
  EXPECT_EQ(r.p().State.NextBackup, before.NextBackup);
  EXPECT_EQ(r.p().State.ScheduleFlags, before.ScheduleFlags);
}

// While the window thread waits for an operation, Timer1's ticks that fall due are skipped
// (the elapsed-time step keeps the boxes current), and the clock goes on afterwards.
TEST(ScheduleClock, NoTickRunsInsideAnOperation) {
  ScheduleRun r(at(1997, 7, 14, 10, 5, 10));
  forms::frmMain& m = r.w().main.get();
  m.Show();
  armHourly(r, scheduledAt(1997, 7, 14, 10, 5));
  m.Timer1->setInterval(20);
  r.p().progress.OperationStartTick = r.p().GetTickCount();
  r.p().progress.ShownDay = r.p().progress.ShownMinute = -1;
  kit::RunOffWindowThread([&r] {
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 400) {
      ops::UpdateElapsedTime(r.p());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_EQ(r.p().Backups[0].LastBackup, 0);
  EXPECT_EQ(r.p().ScheduleWatch, kWatchArmed);
  EXPECT_EQ(m.Date->text(), " Monday, July 14, 1997");  // the operation's pattern
  QTest::qWait(200);
  EXPECT_EQ(r.p().Backups[0].LastBackup, r.clock->Now());
  EXPECT_EQ(m.Date->text(), " Monday - July 14, 1997");
}

}  // namespace
}  // namespace vexa
