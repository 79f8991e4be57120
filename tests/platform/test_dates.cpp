// Date values, their patterns, ticks and file-time conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dates.h"
#include "support/fixtures.h"

namespace vp = vexa::platform;

namespace {

// Sets TZ for one test and puts the previous value back.
struct ScopedTz : vexa::test::ScopedEnv {
  explicit ScopedTz(const char* tz) : ScopedEnv("TZ", tz) {}
};

// FILETIME of a UTC civil time.
uint64_t fileTimeUtc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  double days = vp::DateSerial(y, mo, d) - vp::DateSerial(1601, 1, 1);
  uint64_t secs = uint64_t(int64_t(days)) * 86400 + uint64_t(h * 3600 + mi * 60 + s);
  return secs * 10000000ull + uint64_t(ms) * 10000ull;
}

}  // namespace

TEST(DateSerial, KnownDays) {
  EXPECT_EQ(vp::DateSerial(1899, 12, 30), 0.0);
  EXPECT_EQ(vp::DateSerial(1900, 1, 1), 2.0);
  EXPECT_EQ(vp::DateSerial(1997, 7, 16), 35627.0);
  EXPECT_EQ(vp::DateSerial(2000, 3, 1), 36586.0);  // after the leap day of a 400-year
  EXPECT_EQ(vp::DateSerial(1899, 12, 29), -1.0);
  // Months and days out of range carry over.
  EXPECT_EQ(vp::DateSerial(1997, 13, 1), vp::DateSerial(1998, 1, 1));
  EXPECT_EQ(vp::DateSerial(1997, 0, 1), vp::DateSerial(1996, 12, 1));
  EXPECT_EQ(vp::DateSerial(1997, 3, 0), vp::DateSerial(1997, 2, 28));
  EXPECT_EQ(vp::DateSerial(1996, 2, 30), vp::DateSerial(1996, 3, 1));
}

TEST(SplitDate, PartsAndWeekdays) {
  struct Case {
    int y, mo, d, h, mi, s, weekday;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 7},    // Saturday
      {1899, 12, 29, 6, 0, 0, 6},    // before day 0, the time still counts forward
      {1997, 7, 15, 14, 5, 0, 3},    // Tuesday
      {1997, 7, 16, 22, 15, 0, 4},   // Wednesday
      {2000, 2, 29, 23, 59, 59, 3},  // Tuesday, leap day
      {2024, 3, 10, 0, 0, 1, 1},     // Sunday
      {1601, 1, 1, 12, 0, 0, 2},     // Monday
      {2100, 12, 31, 6, 30, 0, 6},   // Friday
  };
  for (const Case& c : cases) {
    double v = vp::DateSerial(c.y, c.mo, c.d) + vp::TimeSerial(c.h, c.mi, c.s);
    vp::DateParts p = vp::SplitDate(v);
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.mo);
    EXPECT_EQ(p.day, c.d);
    EXPECT_EQ(p.hour, c.h);
    EXPECT_EQ(p.minute, c.mi);
    EXPECT_EQ(p.second, c.s);
    EXPECT_EQ(p.weekday, c.weekday);
  }
}

TEST(SplitDate, RoundTripsEveryDayOverCenturies) {
  for (int serial = -36522; serial <= 80000; serial += 1) {  // 1800 .. 2119
    vp::DateParts p = vp::SplitDate(serial);
    ASSERT_EQ(vp::DateSerial(p.year, p.month, p.day), double(serial)) << serial;
    ASSERT_EQ(p.hour + p.minute + p.second, 0) << serial;
  }
}

// Against the day count of the calendar itself: from one month's first to the next's.
TEST(DaysInMonth, FollowsTheCalendarOverCenturies) {
  for (int year = 1800; year <= 2119; ++year)
    for (int month = 1; month <= 12; ++month) {
      const double next = month == 12 ? vp::DateSerial(year + 1, 1, 1) : vp::DateSerial(year, month + 1, 1);
      ASSERT_EQ(vp::DaysInMonth(year, month), int(next - vp::DateSerial(year, month, 1)))
          << year << "-" << month;
    }
  EXPECT_EQ(vp::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(vp::DaysInMonth(2000, 2), 29);
}

TEST(SplitDate, RoundsToTheNearestSecond) {
  const double day = vp::DateSerial(2001, 5, 4);
  // Sums of hour and minute decimals fall a little short of the exact time.
  double v = day + 10 * 0.0416666667 + 38 * 0.000694444;
  vp::DateParts p = vp::SplitDate(v);
  EXPECT_EQ(p.hour, 10);
  EXPECT_EQ(p.minute, 38);
  EXPECT_EQ(p.second, 0);

  p = vp::SplitDate(day + vp::TimeSerial(10, 38, 0) - 0.004 / 86400);
  EXPECT_EQ(p.minute, 38);
  EXPECT_EQ(p.second, 0);

  // Half a second before midnight belongs to the next day.
  p = vp::SplitDate(day + vp::TimeSerial(23, 59, 59) + 0.6 / 86400);
  EXPECT_EQ(p.day, 5);
  EXPECT_EQ(p.hour, 0);
  EXPECT_EQ(p.weekday, 7);  // 2001-05-05 was a Saturday

  // 0.4 s rounds down.
  p = vp::SplitDate(day + vp::TimeSerial(7, 0, 0) + 0.4 / 86400);
  EXPECT_EQ(p.hour, 7);
  EXPECT_EQ(p.second, 0);
}

TEST(FormatDate, PatternsInUse) {
  const double wed = vp::DateSerial(1997, 7, 16) + vp::TimeSerial(22, 15, 0);
  const double tue = vp::DateSerial(1997, 7, 15) + vp::TimeSerial(14, 5, 0);
  const double mar = vp::DateSerial(2003, 3, 5) + vp::TimeSerial(0, 0, 0);
  const double noon = vp::DateSerial(2003, 11, 23) + vp::TimeSerial(12, 7, 0);
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {wed, "dddd - mmmm d, yyyy", "Wednesday - July 16, 1997"},
      {wed, "h:mm am/pm", "10:15 pm"},
      {wed, " dddd - mmmm d, yyyy", " Wednesday - July 16, 1997"},
      {wed, " h:mm am/pm", " 10:15 pm"},
      {tue, " dddd - mmmm d, yyyy", " Tuesday - July 15, 1997"},
      {tue, " h:mm am/pm", " 2:05 pm"},
      {tue, " dddd, mmmm dd, yyyy", " Tuesday, July 15, 1997"},
      {mar, " dddd, mmmm dd, yyyy", " Wednesday, March 05, 2003"},
      {mar, "dddd - mmmm d, yyyy", "Wednesday - March 5, 2003"},
      {mar, "h:mm am/pm", "12:00 am"},
      {noon, "h:mm am/pm", "12:07 pm"},
      {noon, " dddd, mmmm dd, yyyy", " Sunday, November 23, 2003"},
      // Without am/pm the hour stays on the 24-hour clock.
      {wed, "hh:mm", "22:15"},
      {mar, "hh:mm", "00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(vp::FormatDate(c.value, c.pattern), c.text) << c.pattern;
}

TEST(FormatDate, TheLastBackupLine) {
  // Values built the way the scheduler builds them: hour and minute decimals added on.
  const double v = vp::DateSerial(1997, 7, 16) + 22 * 0.0416666667 + 15 * 0.000694444;
  EXPECT_EQ("Last Backup - " + vp::FormatDate(v, "dddd - mmmm d, yyyy") + " at " +
                vp::FormatDate(v, "h:mm am/pm"),
            "Last Backup - Wednesday - July 16, 1997 at 10:15 pm");
}

TEST(DateNames, GivenNamesAreUsedAndTheDefaultsAreEnglish) {
  vp::DateNames names;
  for (int d = 1; d <= 7; ++d) names.days[size_t(d - 1)] = "D" + std::to_string(d);
  for (int m = 1; m <= 12; ++m) names.months[size_t(m - 1)] = "M" + std::to_string(m);
  const double tue = vp::DateSerial(1997, 7, 15);
  EXPECT_EQ(vp::FormatDate(tue, "dddd - mmmm d, yyyy", names), "D3 - M7 15, 1997");
  EXPECT_EQ(vp::FormatDate(tue, "dddd - mmmm d, yyyy"), "Tuesday - July 15, 1997");
  const vp::DateNames english;
  EXPECT_EQ(english.day(1), "Sunday");
  EXPECT_EQ(english.day(7), "Saturday");
  EXPECT_EQ(english.month(12), "December");
  EXPECT_EQ(english.day(0), "");
  EXPECT_EQ(english.month(13), "");
}

TEST(DateNames, ShortFormsCutWholeCharactersOfUtf8Names) {
  // French names as the locale gives them, in UTF-8: "août" is five bytes, "février" eight.
  vp::DateNames names;
  names.days[5] = "vendredi";
  names.months[7] = "ao\u00fbt";
  names.months[1] = "f\u00e9vrier";
  const double fri = vp::DateSerial(1997, 8, 15);
  EXPECT_EQ(vp::FormatDate(fri, "ddd d mmm", names), "ven 15 ao\u00fb");
  EXPECT_EQ(vp::FormatDate(fri, "dddd d mmmm", names), "vendredi 15 ao\u00fbt");
  EXPECT_EQ(vp::FormatDate(vp::DateSerial(1997, 2, 3), "mmm", names), "f\u00e9v");
}

TEST(SystemNow, FollowsTheLocalClock) {
  ScopedTz tz("UTC");
  // The same clock as SystemNow reads: time() follows a coarser one, which may still show
  // the second before.
  const auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  const time_t before = seconds();
  const double now = vp::SystemNow();
  const time_t after = seconds();
  const double lo = double(before) / 86400.0 + 25569.0;  // 1970-01-01 is day 25569
  const double hi = double(after + 1) / 86400.0 + 25569.0;
  EXPECT_GE(now, lo);
  EXPECT_LE(now, hi);
}

TEST(SystemNow, IsLocalTime) {
  ScopedTz utc("UTC");
  const double u = vp::SystemNow();
  ScopedTz ist("Asia/Kolkata");  // +05:30 all year
  const double k = vp::SystemNow();
  EXPECT_NEAR((k - u) * 24.0, 5.5, 0.01);
}

TEST(SystemTickCount, IsTheMonotonicClockInMilliseconds) {
  const uint32_t a = vp::SystemTickCount();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint32_t mono = uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
  EXPECT_LE(uint32_t(mono - a), 1000u);
}

TEST(FileTime, UtcAndNewYork) {
  struct Case {
    const char* tz;
    uint64_t fileTime;
    int y, mo, d, h, mi, s, ms, dow;
  } cases[] = {
      {"UTC", 0, 1601, 1, 1, 0, 0, 0, 0, 1},
      {"UTC", 116444736000000000ull, 1970, 1, 1, 0, 0, 0, 0, 4},
      {"UTC", fileTimeUtc(1997, 7, 16, 22, 15, 7, 250), 1997, 7, 16, 22, 15, 7, 250, 3},
      // Summer time: four hours behind.
      {"America/New_York", fileTimeUtc(1997, 7, 16, 22, 15, 0), 1997, 7, 16, 18, 15, 0, 0, 3},
      // Winter: five hours behind, across midnight into the previous day.
      {"America/New_York", fileTimeUtc(1997, 1, 2, 3, 0, 0), 1997, 1, 1, 22, 0, 0, 0, 3},
      // The 2024 spring change at 07:00 UTC: one second before is 01:59:59 EST.
      {"America/New_York", fileTimeUtc(2024, 3, 10, 6, 59, 59), 2024, 3, 10, 1, 59, 59, 0, 0},
      {"America/New_York", fileTimeUtc(2024, 3, 10, 7, 0, 0), 2024, 3, 10, 3, 0, 0, 0, 0},
      {"Asia/Kolkata", fileTimeUtc(2003, 3, 5, 20, 0, 0), 2003, 3, 6, 1, 30, 0, 0, 4},
  };
  for (const Case& c : cases) {
    ScopedTz tz(c.tz);
    vp::SystemTime st;
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.fileTime));
    ASSERT_TRUE(vp::FileTimeToLocalSystemTime(c.fileTime, &st));
    EXPECT_EQ(st.wYear, c.y);
    EXPECT_EQ(st.wMonth, c.mo);
    EXPECT_EQ(st.wDay, c.d);
    EXPECT_EQ(st.wHour, c.h);
    EXPECT_EQ(st.wMinute, c.mi);
    EXPECT_EQ(st.wSecond, c.s);
    EXPECT_EQ(st.wMilliseconds, c.ms);
    EXPECT_EQ(st.wDayOfWeek, c.dow);
  }
}

TEST(FileTime, OutOfRangeFailsAndLeavesTheResult) {
  ScopedTz tz("America/New_York");
  vp::SystemTime st;
  st.wYear = 4242;
  st.wHour = 17;
  for (uint64_t bad : {uint64_t(0xFFFFFFFFFFFFFFFFull), uint64_t(0x8000000000000000ull),
                       uint64_t(0)}) {  // 1601 in UTC is 1600 in New York
    EXPECT_FALSE(vp::FileTimeToLocalSystemTime(bad, &st)) << bad;
    EXPECT_EQ(st.wYear, 4242);
    EXPECT_EQ(st.wHour, 17);
  }
  EXPECT_FALSE(vp::FileTimeToLocalSystemTime(fileTimeUtc(2000, 1, 1, 0, 0, 0), nullptr));
}
