// Texts the views draw: bytes read from a disk as characters of the ANSI code page, sizes.
#pragma once

#include <QString>
#include <string>

namespace vexa::views {

// One byte a character, as the disk holds it (Latin-1 is the code page's printable subset).
inline QString DiskText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

inline std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// A size in bytes as a plain decimal number without separators.
inline QString SizeText(double bytes) { return QString::number(bytes, 'f', 0); }

}  // namespace vexa::views
