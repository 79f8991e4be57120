// The automatic backup's arithmetic without windows: the candidates of the four frequencies
// with the period added, the start of the next minute, moving a schedule on, and its texts.
#include <gtest/gtest.h>

#include <vector>

#include "model/program.h"
#include "ops/recorders.h"
#include "ops/schedule_times.h"
#include "platform/dates.h"

namespace vexa {
namespace {

using platform::DateSerial;
using platform::TimeSerial;

constexpr double H = ops::kHourDays;
constexpr double M = ops::kMinuteDays;

// A time of day by the decimal hour and minute, as the schedule stores it.
double scheduled(int y, int mo, int d, int h, int mi) { return DateSerial(y, mo, d) + h * H + mi * M; }

TEST(ScheduleTimes, DaysInTheMonthOfADateCountALeapFebruary) {
  const struct {
    int y, m, days;
  } cases[] = {{2028, 2, 29}, {2027, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
               {1997, 9, 30}, {1997, 7, 31}, {1997, 12, 31}};
  for (const auto& c : cases)
    EXPECT_EQ(ops::DaysInMonthOf(DateSerial(c.y, c.m, 10) + 0.75), c.days) << c.y << "-" << c.m;
}

TEST(ScheduleTimes, TheCandidateAndOnePeriodWhenItIsNotLater) {
  // Monday 14 July 1997, 10:37:20.
  const double now = DateSerial(1997, 7, 14) + TimeSerial(10, 37, 20);
  struct Case {
    const char* name;
    uint16_t frequency;
    double now;
    int day, hour, minute;
    double want;
  };
  const Case cases[] = {
      {"daily, later today", kDaily, now, 0, 14, 5, scheduled(1997, 7, 14, 14, 5)},
      {"daily, past: tomorrow", kDaily, now, 0, 10, 5, scheduled(1997, 7, 15, 10, 5)},
      {"hourly takes the present hour", kHourly, now, 0, 3, 38, scheduled(1997, 7, 14, 10, 38)},
      {"hourly, past: the next hour", kHourly, now, 0, 3, 37, scheduled(1997, 7, 14, 10, 37) + H},
      {"weekly, Friday of this week", kWeekly, now, 6, 9, 0, scheduled(1997, 7, 18, 9, 0)},
      {"weekly, Sunday past: next Sunday", kWeekly, now, 1, 9, 0, scheduled(1997, 7, 20, 9, 0)},
      {"monthly, the 20th", kMonthly, now, 20, 8, 0, scheduled(1997, 7, 20, 8, 0)},
      {"monthly on the 31st, the 15th: a month on", kMonthly,
       DateSerial(1997, 7, 31) + TimeSerial(10, 37, 20), 15, 14, 5, scheduled(1997, 8, 15, 14, 5)},
      {"monthly in a leap February: 29 days on", kMonthly,
       DateSerial(2028, 2, 20) + TimeSerial(10, 0, 0), 10, 9, 0, scheduled(2028, 3, 10, 9, 0)},
      // A day the present month does not have is its last day; past, the chosen day of the
      // next month, on its last day when that is shorter.
      {"monthly, the 31st in September: the 30th", kMonthly,
       DateSerial(1997, 9, 10) + TimeSerial(10, 0, 0), 31, 9, 0, scheduled(1997, 9, 30, 9, 0)},
      {"monthly, the 31st past in January: 28 February", kMonthly,
       DateSerial(2027, 1, 31) + TimeSerial(10, 0, 0), 31, 9, 0, scheduled(2027, 2, 28, 9, 0)},
      {"monthly, the 30th past in January of a leap year: 29 February", kMonthly,
       DateSerial(2028, 1, 30) + TimeSerial(10, 0, 0), 30, 9, 0, scheduled(2028, 2, 29, 9, 0)},
      {"monthly, the 31st past in December: 31 January", kMonthly,
       DateSerial(1997, 12, 31) + TimeSerial(10, 0, 0), 31, 9, 0, scheduled(1998, 1, 31, 9, 0)},
      {"no frequency", 0, now, 5, 5, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ops::NextTime(c.frequency, c.now, c.day, c.hour, c.minute), c.want);
  }
}

TEST(ScheduleTimes, TheStartOfTheNextMinuteByTheDecimals) {
  const double now = DateSerial(1997, 7, 14) + TimeSerial(10, 37, 50);
  const double next = ops::StartOfNextMinute(now);
  EXPECT_DOUBLE_EQ(next, scheduled(1997, 7, 14, 10, 38));
  // A few milliseconds short of the true minute, which reads as 10:38 all the same.
  const double trueMinute = DateSerial(1997, 7, 14) + TimeSerial(10, 38, 0);
  EXPECT_LT(next, trueMinute);
  EXPECT_GT(next, trueMinute - 0.01 / 86400);
  const platform::DateParts parts = platform::SplitDate(next);
  EXPECT_EQ(parts.hour * 60 + parts.minute, 10 * 60 + 38);
  EXPECT_EQ(parts.second, 0);
}

TEST(AdvanceSchedule, WholePeriodsPastNowAndTheCaptionFollows) {
  struct Case {
    const char* name;
    uint16_t frequency;
    double next, now, want;
    int16_t daysInMonth;  // afterwards; 0: unchanged
  };
  const Case cases[] = {
      {"hourly, one period", kHourly, scheduled(1997, 7, 14, 10, 5),
       DateSerial(1997, 7, 14) + TimeSerial(10, 6, 0), scheduled(1997, 7, 14, 10, 5) + H, 0},
      {"hourly, the first hour step after now", kHourly, scheduled(1997, 7, 14, 10, 5),
       DateSerial(1997, 7, 14) + TimeSerial(13, 20, 0), scheduled(1997, 7, 14, 10, 5) + 4 * H, 0},
      {"at least one period", kDaily, scheduled(1997, 7, 14, 10, 5),
       DateSerial(1997, 7, 13), scheduled(1997, 7, 15, 10, 5), 0},
      {"daily over days", kDaily, scheduled(1997, 7, 1, 10, 0),
       DateSerial(1997, 7, 4) + TimeSerial(9, 0, 0), scheduled(1997, 7, 4, 10, 0), 0},
      {"weekly", kWeekly, scheduled(1997, 7, 14, 10, 0),
       DateSerial(1997, 7, 22), scheduled(1997, 7, 28, 10, 0), 0},
      {"monthly from a leap February", kMonthly, scheduled(2028, 2, 10, 9, 0),
       DateSerial(2028, 2, 20), scheduled(2028, 3, 10, 9, 0), 29},
      {"monthly, each month its own days", kMonthly, scheduled(2027, 1, 15, 9, 0),
       DateSerial(2027, 3, 1), scheduled(2027, 3, 15, 9, 0), 28},
      {"no frequency", 0, scheduled(1997, 7, 14, 10, 5),
       DateSerial(1997, 7, 20), scheduled(1997, 7, 14, 10, 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Recorded r(c.now);
    r.p.State.ScheduleFlags = kScheduleEnabled | kScheduleFiles | c.frequency;
    r.p.State.NextBackup = c.next;
    r.p.schedule.DaysInMonth = 0;
    ops::AdvanceSchedule(r.p);
    EXPECT_NEAR(r.p.State.NextBackup, c.want, 1e-9);
    EXPECT_EQ(r.p.schedule.DaysInMonth, c.daysInMonth);
    EXPECT_EQ(r.p.schedule.MinimizedCaption,
              "VexaCopy - " + platform::FormatDate(c.want, " h:mm am/pm"));
  }
}

// A monthly schedule run every month for a year: it keeps its chosen day, on the last day of a
// shorter month, and comes back to the chosen day after it.
TEST(AdvanceSchedule, AMonthlyScheduleKeepsItsDayOverAYear) {
  struct Case {
    const char* name;
    double first;
    int16_t chosen;  // as the dialog's day spin left it; 0: none chosen there
    std::vector<int> days;  // of the twelve months that follow the first
  };
  const Case cases[] = {
      {"the 31st from 31 January 2027", scheduled(2027, 1, 31, 9, 5), 31,
       {28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31}},
      {"the 29th from 29 January 2027, into a leap February", scheduled(2027, 1, 29, 9, 5), 29,
       {28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29}},
      {"the 30th from 30 November 2027, over a leap February", scheduled(2027, 11, 30, 9, 5), 30,
       {30, 30, 29, 30, 30, 30, 30, 30, 30, 30, 30, 30}},
      {"no chosen day: the day of the schedule", scheduled(2027, 1, 31, 9, 5), 0,
       {28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DateParts first = platform::SplitDate(c.first);
    test::Recorded r(c.first + 30.0 / 86400);
    r.p.State.ScheduleFlags = kScheduleEnabled | kScheduleFiles | kMonthly;
    r.p.State.NextBackup = c.first;
    r.p.schedule.MonthlyDay = c.chosen;
    int year = first.year, month = first.month;
    for (int want : c.days) {
      // The backup of the due minute ran; the schedule moves to the next month.
      ops::AdvanceSchedule(r.p);
      month = month % 12 + 1;
      if (month == 1) ++year;
      SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month));
      EXPECT_NEAR(r.p.State.NextBackup, scheduled(year, month, want, 9, 5), 1e-9);
      r.clock->set(r.p.State.NextBackup + 30.0 / 86400);
    }
  }
}

TEST(ScheduleTexts, TheDialogsAndTheCaptionsTexts) {
  const double tuesday = scheduled(1997, 7, 15, 14, 5);
  EXPECT_EQ(ops::NextBackupText(tuesday, {}), "  Tuesday - July 15, 1997 at  2:05 pm");
  EXPECT_EQ(ops::MinimizedCaptionOf(tuesday, {}), "VexaCopy -  2:05 pm");
  const std::pair<int, const char*> hours[] = {{0, " 12 am"}, {1, " 1 am"},  {11, " 11 am"},
                                               {12, " 12 pm"}, {15, " 3 pm"}, {23, " 11 pm"}};
  for (const auto& [hour, text] : hours) EXPECT_EQ(ops::HourText(hour), text) << hour;
  EXPECT_EQ(ops::MinuteText(5), " 5");
  EXPECT_EQ(ops::MinuteText(59), " 59");
  EXPECT_EQ(ops::DayText(15), " 15");
  const char* const weekdays[] = {" Sun.", " Mon.", " Tue.", " Wed.", " Thur.", " Fri.", " Sat."};
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(ops::WeekdayText(d), weekdays[d - 1]);
  EXPECT_EQ(ops::WeekdayText(0), "");
  EXPECT_EQ(ops::WeekdayText(8), "");
}

}  // namespace
}  // namespace vexa
