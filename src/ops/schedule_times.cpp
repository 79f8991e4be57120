#include "ops/schedule_times.h"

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
    case kMonthly: return today - n.day + day + hour * kHourDays + minute * kMinuteDays;
    case kWeekly: return today - n.weekday + day + hour * kHourDays + minute * kMinuteDays;
    case kDaily: return today + hour * kHourDays + minute * kMinuteDays;
    case kHourly: return today + n.hour * kHourDays + minute * kMinuteDays;
    default: return 0;
  }
}

double PeriodOf(uint16_t frequency, int monthDays) {
  switch (frequency) {
    case kMonthly: return monthDays;
    case kWeekly: return 7;
    case kDaily: return 1;
    case kHourly: return kHourDays;
    default: return 0;
  }
}

double NextTime(uint16_t frequency, double now, int day, int hour, int minute, int monthDays) {
  double next = CandidateTime(frequency, now, day, hour, minute);
  if (!(next > now)) next += PeriodOf(frequency, monthDays);
  return next;
}

double StartOfNextMinute(double now) {
  const platform::DateParts n = platform::SplitDate(now);
  return platform::DateSerial(n.year, n.month, n.day) + n.hour * kHourDays +
         n.minute * kMinuteDays + kMinuteDays;
}

void AdvanceSchedule(Program& p) {
  const uint16_t frequency = p.State.ScheduleFlags & kFrequencyMask;
  const double now = p.Now();
  double& next = p.State.NextBackup;
  do {
    int monthDays = 0;
    if (frequency == kMonthly) {
      monthDays = DaysInMonthOf(next);
      p.schedule.DaysInMonth = int16_t(monthDays);
    }
    const double period = PeriodOf(frequency, monthDays);
    if (period <= 0) break;
    next += period;
  } while (next < now);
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
