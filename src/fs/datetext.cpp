#include <string>

#include "fs/dirmodel.h"

namespace vexa::fs {

std::string DateText(int month, int day, int year) {
  // The blanks keep the slashes of one-digit months and days roughly in line in the panes.
  int oneDigit = (month < 10 ? 1 : 0) + (day < 10 ? 1 : 0);
  std::string t(size_t(2 * oneDigit), ' ');
  t += std::to_string(month);
  t += '/';
  t += std::to_string(day);
  t += '/';
  t += std::to_string(year);
  return t;
}

std::string TimeText(int hour, int minute) {
  // A FAT time word can carry hours up to 31; they fall into the afternoon branch like 13..23.
  int shown;
  const char* half;
  if (hour == 0) {
    shown = 12;
    half = " am";
  } else if (hour < 12) {
    shown = hour;
    half = " am";
  } else if (hour == 12) {
    shown = 12;
    half = " pm";
  } else {
    shown = hour - 12;
    half = " pm";
  }
  std::string t = shown < 10 ? "  " : "";
  t += std::to_string(shown);
  t += ':';
  if (minute < 10) t += '0';
  t += std::to_string(minute);
  t += half;
  return t;
}

}  // namespace vexa::fs
