#include <charconv>
#include <string>

#include "fs/dirmodel.h"

namespace vexa::fs {

// Both texts are made for every entry of a folder: they are put together in a small buffer
// rather than from a string per number.
namespace {

char* put(char* at, char* end, int v) { return std::to_chars(at, end, v).ptr; }

}  // namespace

std::string DateText(int month, int day, int year) {
  char buf[48];
  char* const end = buf + sizeof buf;
  char* at = buf;
  // The blanks keep the slashes of one-digit months and days roughly in line in the panes.
  const int oneDigit = (month < 10 ? 1 : 0) + (day < 10 ? 1 : 0);
  for (int i = 0; i < 2 * oneDigit; ++i) *at++ = ' ';
  at = put(at, end, month);
  *at++ = '/';
  at = put(at, end, day);
  *at++ = '/';
  at = put(at, end, year);
  return std::string(buf, size_t(at - buf));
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
  char buf[48];
  char* const end = buf + sizeof buf;
  char* at = buf;
  if (shown < 10) {
    *at++ = ' ';
    *at++ = ' ';
  }
  at = put(at, end, shown);
  *at++ = ':';
  if (minute < 10) *at++ = '0';
  at = put(at, end, minute);
  for (const char* c = half; *c; ++c) *at++ = *c;
  return std::string(buf, size_t(at - buf));
}

}  // namespace vexa::fs
