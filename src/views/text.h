// Texts the views draw, by where they come from:
//  - texts the program makes (its messages, statuses and captions, the dates it formats with
//    the locale's day and month names) are UTF-8: ProgramText;
//  - names read from a disk (short and long names, paths made of them) are UTF-8 as well, as
//    the directory model holds them (long names decoded from UTF-16, each byte of a short
//    name the character of its code): DiskText.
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

// A name as the directory model holds it, in UTF-8, drawn as it is.
inline QString DiskText(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A size in bytes as a plain decimal number without separators.
inline QString SizeText(double bytes) { return QString::number(bytes, 'f', 0); }

}  // namespace vexa::views
