// The automatic backup's arithmetic and texts: the candidate times of the four frequencies,
// the period added, moving a due schedule on, and the texts of the scheduler dialog and the
// minimized caption. Qt-free, so that the tests run it on any date without a window.
//
// Hours and minutes are added as the decimals the schedule has always used, not as the true
// fractions of a day: a schedule stored by them must land where it always landed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dates.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

constexpr double kHourDays = 0.0416666667;
constexpr double kMinuteDays = 0.000694444;

// The days of the month that `date` lies in (by DaysInMonth: 29 in a leap year's February).
int DaysInMonthOf(double date);

// The candidate of a frequency (kMonthly .. kHourly) at `now`: `day` is the chosen day of the
// month (monthly: the present month's, on its last day when the month is shorter) or the
// weekday of the present week, 1 Sunday (weekly); `hour` is ignored by the hourly schedule,
// which takes the present hour. 0 for no frequency.
double CandidateTime(uint16_t frequency, double now, int day, int hour, int minute);
// One period of a frequency: 7 days, 1 day or one hour; 0 for none. Monthly has no fixed
// period (see NextMonthly).
double PeriodOf(uint16_t frequency);
// The chosen day `day` of the month after the one `date` lies in, at the time of day of
// `date`; on that month's last day when it is shorter. So a schedule on the 31st runs on the
// 30th of a 30-day month and on the 31st again after it.
double NextMonthly(double date, int day);
// The candidate, moved on by one period (monthly: to the chosen day of the next month) when
// it is not later than `now`.
double NextTime(uint16_t frequency, double now, int day, int hour, int minute);
// The day a monthly schedule keeps: `chosen` (1 to 31) while `next` lies on it, or on the last
// day of a shorter month; else the day of `next` (a schedule set otherwise).
int MonthlyDayOf(double next, int chosen);

// The start of the minute after `now`, by the decimal hour and minute.
double StartOfNextMinute(double now);

// Adds periods to NextBackup until it is no longer earlier than now (at least one; none
// without a frequency), then rebuilds MinimizedCaption. A monthly schedule moves to its
// chosen day (MonthlyDay) of the next month each time; DaysInMonth takes the days of the month
// it moved from.
void AdvanceSchedule(Program& p);

// "VexaCopy - " and the time of `next`.
std::string MinimizedCaptionOf(double next, const platform::DateNames& names);
// The scheduler dialog's line: " ", the date, " at ", the time.
std::string NextBackupText(double next, const platform::DateNames& names);
// " 12 am", " 1 am" .. " 11 am", " 12 pm", " 1 pm" .. " 11 pm" for hours 0 to 23.
std::string HourText(int hour);
// " 5": a blank, then the number.
std::string MinuteText(int minute);
std::string DayText(int day);
// " Sun." .. " Sat." for 1 to 7; empty outside.
std::string WeekdayText(int weekday);

}  // namespace vexa::ops
