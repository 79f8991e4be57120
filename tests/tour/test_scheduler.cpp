// The automatic backup scheduler dialog on a clock the test sets: its load, the steps that
// each change of a control runs (and the steps those start), the partition list with its
// input, and the ways it closes.
#include <gtest/gtest.h>

#include <QTest>

#include "forms/frmAuto.h"
#include "schedule/scheduler.h"
#include "tour/schedule_support.h"
#include "views/status_text.h"
#include "views/text.h"

namespace vexa {
namespace {

using test::at;
using test::ScheduleRun;
using test::scheduledAt;

constexpr double H = ops::kHourDays;

QString text1Of(double next) { return views::ProgramText(ops::NextBackupText(next, {})); }

forms::frmAuto& openDialog(ScheduleRun& r) {
  forms::frmAuto& f = r.w().automatic.get();
  f.Show();
  return f;
}

TEST(Scheduler, FirstOpeningIsADailyScheduleAtThePresentSecond) {
  const double now = at(1997, 7, 14, 10, 37, 20, 250);
  ScheduleRun r(now);
  r.p().ScheduleWatch = kWatchArmed;
  forms::frmAuto& f = openDialog(r);
  EXPECT_DOUBLE_EQ(r.p().State.NextBackup, now);  // nothing moved it into the future
  EXPECT_EQ(r.p().State.ScheduleFlags & kFrequencyMask, kDaily);
  EXPECT_EQ(r.p().ScheduleWatch, kWatchIdle);
  EXPECT_TRUE(r.p().DialogReady);
  EXPECT_EQ(f.Text1->text(), "  Monday - July 14, 1997 at  10:37 am");
  EXPECT_TRUE(f.Option3->value());
  EXPECT_FALSE(f.Option1->value() || f.Option2->value() || f.Option4->value());
  EXPECT_EQ(f.Scroll3->value(), 10);
  EXPECT_EQ(f.Scroll4->value(), 37);
  EXPECT_EQ(f.Text3->text(), " 10 am");
  EXPECT_EQ(f.Text4->text(), " 37");
  EXPECT_TRUE(f.Text3->isVisibleTo(&f));
  EXPECT_FALSE(f.Text2->isVisibleTo(&f));
  EXPECT_EQ(f.Check1->text(), "Disabled");
  EXPECT_EQ(f.Check2->text(), "Full");
  EXPECT_EQ(r.p().schedule.DaysInMonth, 31);
}

// A frequency chosen with the spins as a schedule left them: the option's step sets now,
// and the spins that ShowSchedule moves run their steps one after the other.
TEST(Scheduler, ChoosingAFrequencyRunsTheStepsItStarts) {
  const double now = at(1997, 7, 14, 10, 37, 20);
  struct Case {
    const char* name;
    uint16_t from;
    double leftAt;  // the schedule's time before: it sets the hour and minute spins
    kit::OptionButton* forms::frmAuto::*option;
    double want;
    int hourSpin, minuteSpin;
  };
  const Case cases[] = {
      // The hour spin goes to 10: today 10:05 is past, so tomorrow 10:05; the minute spin
      // already holds 5 and runs nothing.
      {"daily", kHourly, scheduledAt(1997, 7, 14, 14, 5), &forms::frmAuto::Option3,
       scheduledAt(1997, 7, 15, 10, 5), 10, 5},
      // The hour spin leaves an hourly time alone; the minute spin goes to 37: 10:37:00 is
      // past, so an hour on.
      {"hourly", kDaily, scheduledAt(1997, 7, 14, 14, 5), &forms::frmAuto::Option4,
       scheduledAt(1997, 7, 14, 10, 37) + H, 10, 37},
      // The minute spin holds 37 already: no step, the time stays at now.
      {"hourly, minute unchanged", kDaily, scheduledAt(1997, 7, 14, 14, 37), &forms::frmAuto::Option4,
       now, 10, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(now);
    r.p().State.ScheduleFlags = c.from;
    r.p().State.NextBackup = c.leftAt;
    forms::frmAuto& f = openDialog(r);
    QTest::mouseClick(f.*c.option, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, c.want);
    EXPECT_EQ(f.Text1->text(), text1Of(c.want));
    EXPECT_EQ(f.Scroll3->value(), c.hourSpin);
    EXPECT_EQ(f.Scroll4->value(), c.minuteSpin);
    for (auto* o : {f.Option1, f.Option2, f.Option3, f.Option4}) EXPECT_EQ(o->value(), o == f.*c.option);
  }
}

// The spins go one past their values so that the steps wrap round.
TEST(Scheduler, TheSpinsWrapRound) {
  struct Case {
    const char* name;
    double now;
    uint16_t frequency;
    double schedule;
    kit::VScrollBar* forms::frmAuto::*spin;
    QAbstractSlider::SliderAction arrow;
    kit::TextBox* forms::frmAuto::*box;
    int value;
    const char* text;
  };
  constexpr auto lower = QAbstractSlider::SliderSingleStepAdd;  // the lower arrow raises by one
  constexpr auto upper = QAbstractSlider::SliderSingleStepSub;
  const Case cases[] = {
      {"weekday 7 and the lower arrow", at(1997, 7, 14, 10, 0, 0), kWeekly, scheduledAt(1997, 7, 19, 14, 5),
       &forms::frmAuto::Scroll2, lower, &forms::frmAuto::Text2, 1, " Sun."},
      {"day 30 of September and the lower arrow", at(1997, 9, 10, 10, 0, 0), kMonthly,
       scheduledAt(1997, 9, 30, 14, 5), &forms::frmAuto::Scroll2, lower, &forms::frmAuto::Text2, 1, " 1"},
      {"day 1 of a leap February and the upper arrow", at(2028, 2, 10, 10, 0, 0), kMonthly,
       scheduledAt(2028, 3, 1, 14, 5), &forms::frmAuto::Scroll2, upper, &forms::frmAuto::Text2, 29, " 29"},
      {"minute 0 and the upper arrow", at(1997, 7, 14, 10, 0, 0), kDaily, scheduledAt(1997, 7, 14, 14, 0),
       &forms::frmAuto::Scroll4, upper, &forms::frmAuto::Text4, 59, " 59"},
      {"hour 23 and the lower arrow", at(1997, 7, 14, 10, 0, 0), kDaily, scheduledAt(1997, 7, 14, 23, 5),
       &forms::frmAuto::Scroll3, lower, &forms::frmAuto::Text3, 0, " 12 am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(c.now);
    r.p().State.ScheduleFlags = c.frequency;
    r.p().State.NextBackup = c.schedule;
    forms::frmAuto& f = openDialog(r);
    (f.*c.spin)->triggerAction(c.arrow);
    EXPECT_EQ((f.*c.spin)->value(), c.value);
    EXPECT_EQ((f.*c.box)->text(), c.text);
    EXPECT_EQ(f.Text1->text(), text1Of(r.p().State.NextBackup));
    EXPECT_GT(r.p().State.NextBackup, c.now);
  }
}

TEST(Scheduler, AMonthlyDayAlreadyPastIsAMonthOn) {
  struct Case {
    const char* name;
    double now;
    int chosen;
    double want;
  };
  const Case cases[] = {
      {"the 15th chosen on the 31st of July", at(1997, 7, 31, 10, 37, 20), 15, scheduledAt(1997, 8, 15, 14, 5)},
      // February of a leap year has 29 days: the 10th chosen on the 20th is the 10th of March.
      {"the 10th chosen on 20 February 2028", at(2028, 2, 20, 10, 37, 20), 10, scheduledAt(2028, 3, 10, 14, 5)},
      {"the 10th chosen on 20 February 2027", at(2027, 2, 20, 10, 37, 20), 10, scheduledAt(2027, 3, 10, 14, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(c.now);
    r.p().State.ScheduleFlags = kMonthly;
    // A schedule three weeks on at 14:05: the hour and minute the chosen day takes.
    const platform::DateParts d = platform::SplitDate(c.now + 20);
    r.p().State.NextBackup = scheduledAt(d.year, d.month, d.day, 14, 5);
    forms::frmAuto& f = openDialog(r);
    EXPECT_EQ(f.Label2->caption(), " Day");
    f.Scroll2->setValueV(c.chosen);
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, c.want);
    EXPECT_EQ(f.Text2->text(), views::ProgramText(ops::DayText(c.chosen)));
  }
}

// The day spin wraps at the days of the month the schedule falls in, not of the present
// month: a schedule in February never shows the 29th to the 31st of a common year.
TEST(Scheduler, TheDaySpinWrapsAtTheDaysOfTheMonthTheScheduleFallsIn) {
  constexpr auto lower = QAbstractSlider::SliderSingleStepAdd;  // the lower arrow raises by one
  constexpr auto upper = QAbstractSlider::SliderSingleStepSub;
  struct Case {
    const char* name;
    double now, schedule;
    QAbstractSlider::SliderAction arrow;
    int value;
    double want;
  };
  const Case cases[] = {
      {"28 February from 31 January and the lower arrow: the 1st", at(2027, 1, 31, 15, 0, 0),
       scheduledAt(2027, 2, 28, 14, 5), lower, 1, scheduledAt(2027, 2, 1, 14, 5)},
      {"1 February from 31 January and the upper arrow: the 28th", at(2027, 1, 31, 15, 0, 0),
       scheduledAt(2027, 2, 1, 14, 5), upper, 28, scheduledAt(2027, 2, 28, 14, 5)},
      {"1 February of a leap year and the upper arrow: the 29th", at(2028, 1, 31, 15, 0, 0),
       scheduledAt(2028, 2, 1, 14, 5), upper, 29, scheduledAt(2028, 2, 29, 14, 5)},
      {"the 31st of January still ahead and the upper arrow from 1 February", at(2027, 1, 31, 10, 0, 0),
       scheduledAt(2027, 2, 1, 14, 5), upper, 31, scheduledAt(2027, 1, 31, 14, 5)},
      {"30 April and the lower arrow: the 1st of May", at(1997, 4, 30, 15, 0, 0),
       scheduledAt(1997, 4, 30, 16, 5), lower, 1, scheduledAt(1997, 5, 1, 16, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(c.now);
    r.p().State.ScheduleFlags = kMonthly;
    r.p().State.NextBackup = c.schedule;
    forms::frmAuto& f = openDialog(r);
    f.Scroll2->triggerAction(c.arrow);
    EXPECT_EQ(f.Scroll2->value(), c.value);
    EXPECT_EQ(f.Text2->text(), views::ProgramText(ops::DayText(c.value)));
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, c.want);
    EXPECT_EQ(f.Text1->text(), text1Of(c.want));
  }
}

// The 31st chosen in the dialog runs on the last day of each shorter month and comes back to
// the 31st after it, also when the hour is changed while the schedule shows a shorter month.
TEST(Scheduler, AMonthlyDayChosenInTheDialogStaysChosen) {
  ScheduleRun r(at(2027, 1, 20, 10, 0, 0));
  r.p().State.ScheduleFlags = kMonthly | kScheduleEnabled | kScheduleFiles;
  r.p().State.NextBackup = scheduledAt(2027, 1, 25, 14, 5);
  {
    forms::frmAuto& f = openDialog(r);
    f.Scroll2->setValueV(31);
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, scheduledAt(2027, 1, 31, 14, 5));
    f.Command1->click();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  r.clock->set(at(2027, 1, 31, 14, 5, 30));
  ops::AdvanceSchedule(r.p());
  EXPECT_NEAR(r.p().State.NextBackup, scheduledAt(2027, 2, 28, 14, 5), 1e-9);
  {
    // In February the dialog shows the 28th; a new hour keeps the 31st chosen.
    r.clock->set(at(2027, 2, 10, 9, 0, 0));
    forms::frmAuto& f = openDialog(r);
    EXPECT_EQ(f.Scroll2->value(), 28);
    f.Scroll3->setValueV(16);
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, scheduledAt(2027, 2, 28, 16, 5));
    f.Command1->click();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  r.clock->set(at(2027, 2, 28, 16, 5, 30));
  ops::AdvanceSchedule(r.p());
  EXPECT_NEAR(r.p().State.NextBackup, scheduledAt(2027, 3, 31, 16, 5), 1e-9);
}

TEST(Scheduler, TheSwitchesAndTheAutomaticMenusCheckMarks) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
  forms::frmMain& m = r.w().main.get();
  r.p().State.ScheduleFlags = kDaily | kScheduleEnabled;
  r.p().State.NextBackup = scheduledAt(1997, 7, 14, 14, 5);
  forms::frmAuto& f = openDialog(r);
  EXPECT_EQ(f.Check1->value(), 1);
  EXPECT_EQ(f.Check1->text(), "Enabled");  // set by the load, which runs no step
  QTest::mouseClick(f.Check1, Qt::LeftButton);
  EXPECT_EQ(r.p().State.ScheduleFlags, kDaily);
  EXPECT_FALSE(m.AUTOMATIC_ENABLE->checked());
  EXPECT_EQ(f.Check1->text(), "Disabled");
  QTest::mouseClick(f.Check2, Qt::LeftButton);
  EXPECT_EQ(r.p().State.ScheduleFlags, kDaily | kScheduleFiles);
  EXPECT_TRUE(m.AUTOMATIC_FILES->checked());
  EXPECT_EQ(f.Check2->text(), "Files");
  QTest::mouseClick(f.Check1, Qt::LeftButton);
  EXPECT_TRUE(m.AUTOMATIC_ENABLE->checked());
  EXPECT_EQ(r.p().State.ScheduleFlags, kDaily | kScheduleFiles | kScheduleEnabled);
  EXPECT_DOUBLE_EQ(r.p().State.NextBackup, scheduledAt(1997, 7, 14, 14, 5));
}

// What the list should show: the logo by mark 8, C:\ and on, the status texts, the bar's row.
void expectList(ScheduleRun& r, forms::frmAuto& f, int rows) {
  const int top = f.Selectscroll->value();
  const int row = r.p().State.ScheduleListRow;
  const QImage heart = forms::pictures::heart(QColor(255, 255, 255));
  const QImage list = test::drawnLike(*f.Selectbox, [&](kit::PictureBox& b) {
    for (int i = 0; i < rows; ++i) {
      const int pi = top + i;
      if (r.p().Backups[size_t(pi)].Marks & kMarkAutomatic) b.PaintImage(heart, 2, 14 * i);
      if (i == row) continue;
      b.Print(24, 14 * i, QString(QChar('C' + pi)) + ":\\");
      b.Print(48, 14 * i, views::ProgramText(views::PartitionStatusText(r.p(), pi)));
    }
  });
  EXPECT_EQ(f.Selectbox->picture(), list) << "top " << top << ", row " << row;
  const QImage bar = test::drawnLike(*f.Indexbox, [&](kit::PictureBox& b) {
    b.Print(4, 0, QString(QChar('C' + top + row)) + ":\\");
    b.Print(28, 0, views::ProgramText(views::PartitionStatusText(r.p(), top + row)));
  });
  EXPECT_EQ(f.Indexbox->picture(), bar);
  EXPECT_EQ(f.Indexbox->y(), f.Selectbox->borderWidth() + 14 * row);  // inside the list's border
}

TEST(SchedulerList, ThreePartitionsFitWithoutAScrollBar) {
  // The second partition is FAT12: that text whatever its backup state.
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0), 3, 1);
  for (auto& b : r.p().Backups) b.Marks = kMarkAutomatic;
  r.p().Backups[0].LastBackup = at(1997, 7, 13, 22, 15, 0);
  r.p().Backups[1].LastBackup = at(1997, 7, 13, 22, 15, 0);
  r.p().State.ScheduleListTop = 4;
  forms::frmAuto& f = openDialog(r);
  EXPECT_EQ(views::PartitionStatusText(r.p(), 1), "FAT12 format not supported");
  EXPECT_FALSE(f.Selectscroll->isVisibleTo(&f));
  EXPECT_EQ(f.Selectscroll->value(), 0);
  EXPECT_EQ(f.heightTw(), 3 * 210 + 3435);
  EXPECT_EQ(kit::heightTw(f.Selectbox), 3 * 210 + 60);
  EXPECT_EQ(kit::topTw(f.Command2), 3 * 210 + 2670);
  expectList(r, f, 3);
  EXPECT_TRUE(test::saveShot(&f, "scheduler-three-partitions"));
  f.Selectbox->setFocus();
  for (int i = 0; i < 5; ++i) QTest::keyClick(f.Selectbox, Qt::Key_Down);
  EXPECT_EQ(r.p().State.ScheduleListRow, 2);  // stops at the last partition
  EXPECT_EQ(f.Selectscroll->value(), 0);
  expectList(r, f, 3);
  QTest::keyClick(f.Selectbox, Qt::Key_End);
  EXPECT_EQ(f.Selectscroll->value(), 0);
  EXPECT_EQ(r.p().State.ScheduleListRow, 0);
  QTest::keyClick(f.Selectbox, Qt::Key_Down);
  QTest::keyClick(f.Selectbox, Qt::Key_Home);
  EXPECT_EQ(f.Selectscroll->value(), 0);
  EXPECT_EQ(r.p().State.ScheduleListRow, 0);
}

TEST(SchedulerList, SevenPartitionsScrollFiveRows) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0), 7);
  for (auto& b : r.p().Backups) b.Marks = kMarkAutomatic;
  r.p().State.ScheduleListTop = 5;  // above the new maximum of 2
  forms::frmAuto& f = openDialog(r);
  const int designHeight = f.heightTw();
  EXPECT_TRUE(f.Selectscroll->isVisibleTo(&f));
  EXPECT_EQ(f.Selectscroll->max(), 2);
  EXPECT_EQ(f.Selectscroll->value(), 2);
  expectList(r, f, 5);
  f.Selectbox->setFocus();
  QTest::keyClick(f.Selectbox, Qt::Key_Home);
  for (int i = 0; i < 4; ++i) QTest::keyClick(f.Selectbox, Qt::Key_Down);
  EXPECT_EQ(r.p().State.ScheduleListRow, 4);
  EXPECT_EQ(f.Selectscroll->value(), 0);
  QTest::keyClick(f.Selectbox, Qt::Key_Down);  // at the fifth row: the list scrolls
  EXPECT_EQ(r.p().State.ScheduleListRow, 4);
  EXPECT_EQ(f.Selectscroll->value(), 1);
  expectList(r, f, 5);
  QTest::keyClick(f.Selectbox, Qt::Key_End);
  EXPECT_EQ(f.Selectscroll->value(), 2);
  EXPECT_EQ(r.p().State.ScheduleListRow, 0);
  QTest::keyClick(f.Selectbox, Qt::Key_Up);  // at the top row: the list scrolls back
  EXPECT_EQ(f.Selectscroll->value(), 1);
  expectList(r, f, 5);
  EXPECT_EQ(f.heightTw(), designHeight);
  // The scroll position is kept for the next opening, however the dialog closes.
  f.requestClose();
  EXPECT_EQ(r.p().State.ScheduleListTop, 1);
}

TEST(SchedulerList, ClicksChooseARowAndDoubleClicksMarkIt) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0), 3);
  r.p().disk.VolumeList[2].PartitionFlags = kPartitionHasBackup;  // not markable
  for (auto& b : r.p().Backups) b.Marks = kMarkAutomatic;
  forms::frmAuto& f = openDialog(r);
  const int x = 100;
  auto rowY = [](int row) { return 14 * row + 7 + 2; };  // inside the border
  QTest::mouseMove(f.Selectbox, QPoint(x, rowY(1)));
  QTest::mouseClick(f.Selectbox, Qt::LeftButton, {}, QPoint(x, rowY(1)));
  EXPECT_EQ(r.p().State.ScheduleListRow, 1);
  EXPECT_EQ(r.p().view.LastMouseY / 14, 1);
  expectList(r, f, 3);
  QTest::mouseDClick(f.Selectbox, Qt::LeftButton, {}, QPoint(x, rowY(0)));
  EXPECT_EQ(r.p().State.ScheduleListRow, 0);
  EXPECT_EQ(r.p().Backups[0].Marks, 0);
  expectList(r, f, 3);  // no logo on the first row now
  QTest::mouseDClick(f.Selectbox, Qt::LeftButton, {}, QPoint(x, rowY(2)));
  EXPECT_EQ(r.p().State.ScheduleListRow, 2);
  EXPECT_EQ(r.p().Backups[2].Marks, kMarkAutomatic);  // not markable: chosen, not toggled
  // Below the last partition nothing changes.
  QTest::mouseClick(f.Selectbox, Qt::LeftButton, {}, QPoint(x, f.Selectbox->height() - 2));
  EXPECT_EQ(r.p().State.ScheduleListRow, 2);
}

// The line of the next backup takes no caret and no tab stop; the day, hour and minute boxes
// refuse what is not a digit.
TEST(Scheduler, TheDisplayLineTakesNoCaretAndTheBoxesDigitsOnly) {
  ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
  r.p().State.ScheduleFlags = kDaily;
  r.p().State.NextBackup = scheduledAt(1997, 7, 14, 14, 5);
  forms::frmAuto& f = openDialog(r);
  EXPECT_TRUE(f.Text1->isReadOnly());
  EXPECT_EQ(f.Text1->focusPolicy(), Qt::NoFocus);
  const QString line = f.Text1->text();
  QTest::keyClicks(f.Text1, "x");
  EXPECT_EQ(f.Text1->text(), line);
  for (kit::TextBox* box : {f.Text2, f.Text3, f.Text4}) {
    box->clear();
    QTest::keyClicks(box, "1a 2");
    EXPECT_EQ(box->text(), "12") << box->objectName().toStdString();
  }
}

TEST(Scheduler, SetKeepsTheTimeForTheMinimizedCaptionTheOtherWaysDoNot) {
  const double next = scheduledAt(1997, 7, 14, 14, 5);
  struct Case {
    const char* name;
    int how;  // 0 Set, 1 Backup Now, 2 the title bar's close
    std::string caption;
  };
  const Case cases[] = {{"Set", 0, "VexaCopy -  2:05 pm"},
                        {"Backup Now", 1, "VexaCopy - before"},
                        {"title bar", 2, "VexaCopy - before"},
                        // Set is the default button: Enter in a box of the dialog presses it.
                        {"Enter in the minute box", 3, "VexaCopy -  2:05 pm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleRun r(at(1997, 7, 14, 10, 0, 0));
    r.p().State.ScheduleFlags = kDaily;
    r.p().State.NextBackup = next;
    r.p().schedule.MinimizedCaption = "VexaCopy - before";
    forms::frmAuto& f = openDialog(r);
    if (c.how == 0) QTest::mouseClick(f.Command1, Qt::LeftButton);
    if (c.how == 1) QTest::mouseClick(f.Command2, Qt::LeftButton);
    if (c.how == 2) f.requestClose();
    if (c.how == 3) QTest::keyClick(f.Text4, Qt::Key_Return);
    EXPECT_FALSE(r.w().automatic.loaded());
    EXPECT_EQ(r.p().schedule.MinimizedCaption, c.caption);
    EXPECT_DOUBLE_EQ(r.p().State.NextBackup, next);
  }
}

}  // namespace
}  // namespace vexa
