// Texts the views draw, by where they come from:
//  - texts the program makes (its messages, statuses and captions, the dates it formats with
//    the locale's day and month names) are UTF-8: ProgramText;
//  - bytes read from a disk (short and long names, volume labels, paths made of them) are one
//    byte a character, as the ANSI code page shows them: DiskText.
// Every std::string that reaches a widget goes through one of the two.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vexa::views {

// UTF-8, as the program's own texts are held.
inline QString ProgramText(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One byte a character, as the disk holds it (Latin-1 is the code page's printable subset).
inline QString DiskText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A size in bytes as a plain decimal number without separators.
inline QString SizeText(double bytes) { return QString::number(bytes, 'f', 0); }

}  // namespace vexa::views
