/*
 * Turns a frequency with its day, hour and minute into date values, whole days plus a fraction for
 * the time. A new time begins as a candidate in the present month, week, day or hour, and NextTime
 * moves it on if it has passed. AdvanceSchedule instead steps the stored NextBackup in place and
 * rebuilds the minimized caption from the result. Monthly steps go through the calendar, while the
 * other frequencies add a fixed period.
 */
#include "ops/schedule_times.h"

#include <algorithm>
#include <cmath>

#include "model/program.h"
#include "platform/dates.h"

namespace vexa::ops {

int DaysInMonthOf(double date) {
  const platform::DateParts d = platform::SplitDate(date);
  return platform::DaysInMonth(d.year, d.month);
}

double CandidateTime(uint16_t frequency, double now, int day, int hour, int minute) {
  const platform::DateParts n = platform::SplitDate(now);
  // The present date at midnight (the parts are rounded to the second, as every reading is).
  const double today = platform::DateSerial(n.year, n.month, n.day);
  switch (frequency) {
    case kMonthly: {
      const int last = platform::DaysInMonth(n.year, n.month);
      // Today less its day number is the last day of the month before, so adding the clamped day
      // stays in this month: day 31 in April gives the 30th.
      return today - n.day + std::clamp(day, 1, last) + hour * kHourDays + minute * kMinuteDays;
    }
    // On a Wednesday (4) a chosen Monday (2) gives two days ago; NextTime then moves it to five
    // days ahead.
    case kWeekly: return today - n.weekday + day + hour * kHourDays + minute * kMinuteDays;
    case kDaily: return today + hour * kHourDays + minute * kMinuteDays;
    case kHourly: return today + n.hour * kHourDays + minute * kMinuteDays;
    default: return 0;
  }
}

double PeriodOf(uint16_t frequency) {
  switch (frequency) {
    case kWeekly: return 7;
    case kDaily: return 1;
    case kHourly: return kHourDays;
    default: return 0;
  }
}

double NextMonthly(double date, int day) {
  const platform::DateParts d = platform::SplitDate(date);
  const double midnight = platform::DateSerial(d.year, d.month, d.day);
  // The time of day as it was stored (the decimal hours and minutes stay as they are).
  const double timeOfDay = date - midnight;
  const int year = d.month == 12 ? d.year + 1 : d.year;
  const int month = d.month == 12 ? 1 : d.month + 1;
  const int last = platform::DaysInMonth(year, month);
  return platform::DateSerial(year, month, std::clamp(day, 1, last)) + timeOfDay;
}

double NextTime(uint16_t frequency, double now, int day, int hour, int minute) {
  double next = CandidateTime(frequency, now, day, hour, minute);
  // A candidate equal to now counts as passed. One step is enough because the candidate lies in
  // the present period; an unknown frequency has candidate 0 and period 0, so the result stays 0.
  if (!(next > now)) next = frequency == kMonthly ? NextMonthly(next, day) : next + PeriodOf(frequency);
  return next;
}

int MonthlyDayOf(double next, int chosen) {
  const platform::DateParts d = platform::SplitDate(next);
  // A chosen 31 survives a `next` on 30 April, since min(31, 30) is 30; a `next` on 15 April gives
  // 15 instead.
  if (chosen >= 1 && chosen <= 31 &&
      std::min(chosen, platform::DaysInMonth(d.year, d.month)) == d.day)
    return chosen;
  return d.day;
}

double StartOfNextMinute(double now) {
  const platform::DateParts n = platform::SplitDate(now);
  // The added minute carries by itself, so 10:59:40 gives 11:00 and 23:59 gives the next midnight.
  return platform::DateSerial(n.year, n.month, n.day) + n.hour * kHourDays +
         n.minute * kMinuteDays + kMinuteDays;
}

void AdvanceSchedule(Program& p) {
  const uint16_t frequency = p.State.ScheduleFlags & kFrequencyMask;
  const double now = p.Now();
  double& next = p.State.NextBackup;
  if (frequency == kMonthly) {
    // Each month on the chosen day (or the month's last): adding a month's days would let a
    // schedule on the 31st drift to the 1st or 2nd and stay there.
    const int day = MonthlyDayOf(next, p.schedule.MonthlyDay);
    p.schedule.MonthlyDay = int16_t(day);
    do {
      p.schedule.DaysInMonth = int16_t(DaysInMonthOf(next));
      next = NextMonthly(next, day);
    } while (next < now);
  } else {
    const double period = PeriodOf(frequency);
    // A period of 0 would never bring a past time up to now. A daily time on the 10th at 2:00,
    // advanced on the 13th at 9:00, takes four steps to the 14th.
    if (period > 0) {
      do next += period;
      while (next < now);
    }
  }
  p.schedule.MinimizedCaption = MinimizedCaptionOf(next, p.dateNames);
}

std::string MinimizedCaptionOf(double next, const platform::DateNames& names) {
  return "VexaCopy - " + platform::FormatDate(next, " h:mm am/pm", names);
}

std::string NextBackupText(double next, const platform::DateNames& names) {
  return " " + platform::FormatDate(next, " dddd - mmmm d, yyyy", names) + " at " +
         platform::FormatDate(next, " h:mm am/pm", names);
}

std::string HourText(int hour) {
  if (hour == 0) return " 12 am";
  if (hour < 12) return " " + std::to_string(hour) + " am";
  if (hour == 12) return " 12 pm";
  return " " + std::to_string(hour - 12) + " pm";
}

std::string MinuteText(int minute) { return " " + std::to_string(minute); }

std::string DayText(int day) { return " " + std::to_string(day); }

std::string WeekdayText(int weekday) {
  static const char* const kTexts[] = {" Sun.", " Mon.", " Tue.", " Wed.",
                                       " Thur.", " Fri.", " Sat."};
  if (weekday < 1 || weekday > 7) return {};
  return kTexts[weekday - 1];
}

}  // namespace vexa::ops
