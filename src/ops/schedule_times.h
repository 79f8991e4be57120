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

// The candidate of a frequency (kMonthly .. kHourly) at `now`: `day` is the day of the present
// month (monthly) or the weekday of the present week, 1 Sunday (weekly); `hour` is ignored by
// the hourly schedule, which takes the present hour. 0 for no frequency.
double CandidateTime(uint16_t frequency, double now, int day, int hour, int minute);
// One period of a frequency: `monthDays` days, 7 days, 1 day or one hour; 0 for none.
double PeriodOf(uint16_t frequency, int monthDays);
// The candidate, with one period added when it is not later than `now`.
double NextTime(uint16_t frequency, double now, int day, int hour, int minute, int monthDays);

// The start of the minute after `now`, by the decimal hour and minute.
double StartOfNextMinute(double now);

// Adds periods to NextBackup until it is no longer earlier than now (at least one; none
// without a frequency), then rebuilds MinimizedCaption. A monthly period is the days of the
// month NextBackup lies in, taken afresh for each period, and becomes DaysInMonth too.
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
