// The texts of names as the directory model holds them: UTF-8. Long names come from UTF-16
// units (FAT long-name slots, NTFS file names), short names from bytes of one character each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vexa::platform {

// What a unit that names no character (a surrogate without its partner) becomes.
constexpr char32_t kReplacementChar = 0xFFFD;

// Appends the UTF-8 form of one code point (one above U+10FFFF, or a surrogate, appends
// kReplacementChar).
void AppendUtf8(std::string& out, char32_t c);

// Appends `count` UTF-16 units as UTF-8: a high surrogate followed by a low one is one
// character beyond the Basic Multilingual Plane; a surrogate without its partner is
// kReplacementChar. Returns the characters appended.
size_t AppendUtf16(std::string& out, const char16_t* units, size_t count);

// `count` UTF-16LE units at byte `at` of `b` as UTF-8, no more than `b` holds.
std::string Utf16Text(Bytes b, size_t at, size_t count);

// Bytes of one character each, the character of the byte's own code (Latin-1, the printable
// part of the code page the windows have always drawn disk bytes in), as UTF-8. Text of bytes
// below 0x80 comes back unchanged.
std::string Latin1Text(std::string_view bytes);

// The characters of a UTF-8 text: its bytes other than continuation bytes.
size_t Utf8Chars(std::string_view text);

}  // namespace vexa::platform
