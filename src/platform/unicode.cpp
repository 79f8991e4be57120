/*
 * Turns UTF-16 units and single-byte text into UTF-8 and counts the characters of the result. Both
 * conversions end in AppendUtf8, the one place where code points are encoded and invalid ones
 * replaced. No state is kept between calls.
 */
#include "platform/unicode.h"

#include <vector>

namespace vexa::platform {

namespace {

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  // Replacing before the length is chosen keeps surrogates out of the three-byte branch; they come
  // out as EF BF BD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

size_t AppendUtf16(std::string& out, const char16_t* units, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < count; ++i, ++chars) {
    const char32_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes the replacement character
    }
  }
  return chars;
}

std::string Utf16Text(Bytes b, size_t at, size_t count) {
  std::vector<char16_t> units;
  units.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const size_t off = at + 2 * k;
    // The first comparison catches an offset that wrapped around; the text ends before the first
    // unit that does not fit.
    if (off < at || !b.has(off, 2)) break;
    units.push_back(char16_t(b.u16(off)));
  }
  std::string out;
  out.reserve(units.size());
  AppendUtf16(out, units.data(), units.size());
  return out;
}

std::string Latin1Text(std::string_view bytes) {
  // Bytes from 0x80 up take two bytes in UTF-8, so E9 becomes C3 A9 and size plus high is the
  // exact length.
  size_t high = 0;
  for (char c : bytes) high += (static_cast<unsigned char>(c) >= 0x80);
  if (high == 0) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + high);
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

size_t Utf8Chars(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace vexa::platform
