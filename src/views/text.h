// Texts the views draw: bytes read from a disk as characters of the ANSI code page, sizes.
#pragma once

#include <QString>
#include <string>

namespace vexa::views {

// One byte a character, as the disk holds it (Latin-1 is the code page's printable subset).
inline QString DiskText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A size in bytes as a plain decimal number without separators.
inline QString SizeText(double bytes) { return QString::number(bytes, 'f', 0); }

}  // namespace vexa::views
