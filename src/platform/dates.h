// Date values, ticks, file times and the date patterns the windows use.
//
// A date value counts days since 1899-12-30 in its whole part and the time of day as the
// fraction, held in a double. Splitting a value into its parts rounds to the nearest second
// first, so 10:38:00 less a few milliseconds is 10:38.
#pragma once

#include <cstdint>
#include <array>
#include <string>

namespace vexa::platform {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 Sunday .. 7 Saturday
};

// Days since 1899-12-30 of the given civil date (no time of day).
double DateSerial(int year, int month, int day);
// The fraction of a day of the given time of day.
double TimeSerial(int hour, int minute, int second);
DateParts SplitDate(double value);
// The days of a month (February 29 in a leap year).
int DaysInMonth(int year, int month);

// The system's present local date and time as a date value (to the millisecond). The program
// asks its clock (model/clock.h), which reads this.
double SystemNow();
// Milliseconds of the system's monotonic clock as an unsigned 32-bit value; it wraps like the
// real one.
uint32_t SystemTickCount();

// Weekday and month names (1-based) for the patterns dddd and mmmm, as UTF-8 text. English
// unless the window side fills them from the system's locale.
struct DateNames {
  std::array<std::string, 7> days{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
  std::array<std::string, 12> months{"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
  // 1 Sunday .. 7 Saturday; empty outside.
  std::string day(int weekday) const;
  // 1 .. 12; empty outside.
  std::string month(int month) const;
};

// Formats by the pattern letters dddd (weekday name), mmmm (month name), ddd and mmm (their
// first three characters), d and dd (day),
// yyyy (year), h and hh (hour on a 12-hour clock when the pattern holds am/pm), mm (minutes),
// am/pm (lower-case am or pm). Any other character is copied.
// Patterns in use: " dddd - mmmm d, yyyy", " h:mm am/pm", "dddd - mmmm d, yyyy",
// "h:mm am/pm", " dddd, mmmm dd, yyyy".
std::string FormatDate(double value, const std::string& pattern, const DateNames& names = {});

// FILETIME split into local time, as FileTimeToLocalFileTime then FileTimeToSystemTime.
struct SystemTime {
  uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  uint16_t wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
// Converts with the system's time zone (TZ). Fails (returns false, *out untouched) for a time
// the system cannot convert (beyond the range of the C library's calendar). With
// utcOffsetSeconds, it also gives how far the local time is ahead of UTC at that moment.
bool FileTimeToLocalSystemTime(uint64_t fileTime, SystemTime* out,
                               int32_t* utcOffsetSeconds = nullptr);

}  // namespace vexa::platform
