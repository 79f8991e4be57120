#include "platform/dates.h"

#include <time.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vexa::platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*m <= 2));
}

// 1899-12-30, the day a date value counts from, in days from 1970-01-01.
const int64_t kEpochShift = daysFromCivil(1899, 12, 30);

std::string twoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

bool startsWithNoCase(const std::string& s, size_t at, const char* word) {
  for (size_t i = 0; word[i]; ++i) {
    if (at + i >= s.size()) return false;
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  }
  return true;
}

size_t runLength(const std::string& s, size_t at) {
  const int c = std::tolower(static_cast<unsigned char>(s[at]));
  size_t n = 0;
  while (at + n < s.size() && std::tolower(static_cast<unsigned char>(s[at + n])) == c) ++n;
  return n;
}

// The first `count` characters of a UTF-8 text (a name cut byte-wise could end inside one).
std::string firstCharacters(const std::string& s, size_t count) {
  size_t end = 0;
  for (size_t chars = 0; end < s.size() && chars < count; ++chars) {
    ++end;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  }
  return s.substr(0, end);
}

}  // namespace

double DateSerial(int year, int month, int day) {
  // Months outside 1..12 and days outside the month carry over, as date arithmetic expects.
  int64_t m0 = int64_t(month) - 1;
  int64_t y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
  int64_t m = m0 - (y - year) * 12 + 1;
  return double(daysFromCivil(y, m, 1) + (int64_t(day) - 1) - kEpochShift);
}

double TimeSerial(int hour, int minute, int second) {
  return double(int64_t(hour) * 3600 + int64_t(minute) * 60 + second) / double(kSecondsPerDay);
}

DateParts SplitDate(double value) {
  DateParts p;
  if (!std::isfinite(value)) return p;
  // Days before 1899-12-30 count down from it with the time of day counted forward, so that
  // adding a time to any date value moves it on within that day.
  const double whole = std::floor(value);
  int64_t day = int64_t(whole);
  int64_t secs = std::llround((value - whole) * double(kSecondsPerDay));
  if (secs >= kSecondsPerDay) {  // rounded up to the next midnight
    secs -= kSecondsPerDay;
    ++day;
  }
  civilFromDays(day + kEpochShift, &p.year, &p.month, &p.day);
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  // 1899-12-30 was a Saturday (7).
  int64_t w = (day + 6) % 7;
  if (w < 0) w += 7;
  p.weekday = int(w) + 1;
  return p;
}

int DaysInMonth(int year, int month) {
  switch (month) {
    case 2: {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

double SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tzset();  // follow a change of TZ made while the program runs
  time_t t = ts.tv_sec;
  tm lt{};
  if (!localtime_r(&t, &lt)) return 0;
  return DateSerial(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
         TimeSerial(lt.tm_hour, lt.tm_min, lt.tm_sec) +
         double(ts.tv_nsec / 1000000) / double(kSecondsPerDay * 1000);
}

uint32_t SystemTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);  // wraps after 49.7 days, as the program expects
}

std::string DateNames::day(int weekday) const {
  if (weekday < 1 || weekday > 7) return {};
  return days[size_t(weekday - 1)];
}

std::string DateNames::month(int m) const {
  if (m < 1 || m > 12) return {};
  return months[size_t(m - 1)];
}

std::string FormatDate(double value, const std::string& pattern, const DateNames& names) {
  const DateParts p = SplitDate(value);
  bool twelveHour = false;  // h counts 1 to 12 only when the pattern shows am or pm
  for (size_t i = 0; i < pattern.size() && !twelveHour; ++i)
    twelveHour = startsWithNoCase(pattern, i, "am/pm");
  std::string out;
  // m and mm right after an hour are minutes; elsewhere they are the month.
  bool afterHour = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = char(std::tolower(static_cast<unsigned char>(pattern[i])));
    if (startsWithNoCase(pattern, i, "am/pm")) {
      const bool upper = pattern[i] == 'A';
      const char* text = p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
      out += text;
      i += 5;
      continue;
    }
    if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
      const size_t n = runLength(pattern, i);
      i += n;
      switch (c) {
        case 'd':
          if (n >= 4) out += names.day(p.weekday);
          else if (n == 3) out += firstCharacters(names.day(p.weekday), 3);
          else if (n == 2) out += twoDigits(p.day);
          else out += std::to_string(p.day);
          break;
        case 'm':
          if (n <= 2 && afterHour) {
            out += n == 2 ? twoDigits(p.minute) : std::to_string(p.minute);
            afterHour = false;
          } else if (n >= 4) {
            out += names.month(p.month);
          } else if (n == 3) {
            out += firstCharacters(names.month(p.month), 3);
          } else {
            out += n == 2 ? twoDigits(p.month) : std::to_string(p.month);
          }
          break;
        case 'y':
          if (n >= 3) out += std::to_string(p.year);
          else out += twoDigits(p.year % 100);
          break;
        case 'h': {
          int h = p.hour;
          if (twelveHour) {
            h %= 12;
            if (h == 0) h = 12;
          }
          out += n >= 2 ? twoDigits(h) : std::to_string(h);
          afterHour = true;
          break;
        }
        case 's':
          out += n >= 2 ? twoDigits(p.second) : std::to_string(p.second);
          break;
      }
      continue;
    }
    out += pattern[i];
    ++i;
  }
  return out;
}

bool FileTimeToLocalSystemTime(uint64_t fileTime, SystemTime* out, int32_t* utcOffsetSeconds) {
  // A file time is signed on the system the values come from: the upper half is no time.
  if (!out || fileTime > uint64_t(INT64_MAX)) return false;
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kUnixFrom1601 = 11644473600;  // seconds from 1601-01-01 to 1970-01-01
  const int64_t secs = int64_t(fileTime / kTicksPerSecond) - kUnixFrom1601;
  const int ms = int(fileTime % kTicksPerSecond / 10000);
  const time_t t = time_t(secs);
  if (int64_t(t) != secs) return false;  // no 64-bit time_t
  // No tzset() here: a folder load converts thousands of times, and each tzset() without TZ
  // re-checks the zone file; localtime_r reads the zone once, and Now() picks up a change.
  tm lt{};
  if (!localtime_r(&t, &lt)) return false;
  const int64_t year = int64_t(lt.tm_year) + 1900;
  // The split time holds years 1601 to 30827 only.
  if (year < 1601 || year > 30827) return false;
  out->wYear = uint16_t(year);
  out->wMonth = uint16_t(lt.tm_mon + 1);
  out->wDayOfWeek = uint16_t(lt.tm_wday);
  out->wDay = uint16_t(lt.tm_mday);
  out->wHour = uint16_t(lt.tm_hour);
  out->wMinute = uint16_t(lt.tm_min);
  out->wSecond = uint16_t(lt.tm_sec);
  out->wMilliseconds = uint16_t(ms);
  if (utcOffsetSeconds) *utcOffsetSeconds = int32_t(lt.tm_gmtoff);
  return true;
}

}  // namespace vexa::platform
