/*
 * Turns directory-entry stamps into ISO 8601 texts, or into no value when their fields name no
 * real date or time. NTFS stamps go through the platform's local-time conversion and carry its
 * offset; FAT stamps are unpacked from bit fields and carry none. Both pass the same date check
 * before formatting.
 */
#include "inspect/iso_time.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dates.h"

namespace vexa::inspect {

namespace {

bool ValidDate(int year, int month, int day) {
  // The month test must precede DaysInMonth, which then sees only months 1 to 12.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= platform::DaysInMonth(year, month);
}

std::string DateIso(int year, int month, int day) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", year, month, day);
  return b;
}

// "T20:47:00"
std::string TimeIso(int hour, int minute, int second) {
  char b[32];
  std::snprintf(b, sizeof b, "T%02d:%02d:%02d", hour, minute, second);
  return b;
}

// "+01:00", "-05:30", "+00:00"
std::string OffsetIso(int32_t seconds) {
  // The sign is written separately: -19800 gives 330 minutes, so "-05:30". Leftover seconds are
  // dropped.
  const int32_t minutes = std::abs(seconds) / 60;
  char b[32];
  std::snprintf(b, sizeof b, "%c%02d:%02d", seconds < 0 ? '-' : '+', int(minutes / 60),
                int(minutes % 60));
  return b;
}

}  // namespace

// 0x5E24 unpacks to day 4, month 1, year 1980 + 47: "2027-01-04".
std::optional<std::string> FatDateIso(uint16_t word) {
  // Day in bits 0-4, month in bits 5-8, the year from 1980 in bits 9-15.
  const int day = word & 0x1F, month = (word >> 5) & 0x0F, year = 1980 + (word >> 9);
  if (!ValidDate(year, month, day)) return std::nullopt;
  return DateIso(year, month, day);
}

std::optional<std::string> ModifiedIso(uint64_t stamp, bool ntfs) {
  if (ntfs) {
    platform::SystemTime t;
    int32_t offset = 0;
    if (!platform::FileTimeToLocalSystemTime(stamp, &t, &offset) ||
        !ValidDate(t.wYear, t.wMonth, t.wDay))
      return std::nullopt;
    return DateIso(t.wYear, t.wMonth, t.wDay) + TimeIso(t.wHour, t.wMinute, t.wSecond) +
           OffsetIso(offset);
  }
  const std::optional<std::string> date = FatDateIso(uint16_t(stamp >> 16));
  // Hours in bits 11-15, minutes in bits 5-10, seconds in two-second steps in bits 0-4.
  const uint16_t time = uint16_t(stamp);
  // Five bits allow 62 seconds, so raw values 30 and 31 are refused below.
  const int hour = time >> 11, minute = (time >> 5) & 0x3F, second = 2 * (time & 0x1F);
  if (!date || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return *date + TimeIso(hour, minute, second);
}

}  // namespace vexa::inspect
