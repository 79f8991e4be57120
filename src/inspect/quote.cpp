// The quoted texts of the text output. Names come from disks, so a character that a terminal
// would take for a command is shown by its code instead: those below U+0020, U+007F, and the
// C1 codes U+0080 to U+009F (a short name's bytes 0x80 to 0x9F, held as those characters).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "inspect/inspect.h"

namespace vexa::inspect {

namespace {

// UTF-8 writes U+0080 to U+00BF as 0xC2 and the code itself; 0x7F is DEL.
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kLatin1Lead = 0xC2;
constexpr uint8_t kC1Last = 0x9F;

// The start of the first group of bytes from `c` that holds a byte to look at (below 32, '"',
// '\\', DEL or the lead byte of U+0080 to U+00BF), or of the last bytes that make no whole
// group: sixteen bytes at a time where the processor has SSE2, else eight.
const char* plainRunEnd(const char* c, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(char(kDel)), lead = _mm_set1_epi8(char(kLatin1Lead));
  const __m128i below = _mm_set1_epi8(31);
  while (end - c >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    // min(v, 31) == v just where v is at most 31 (unsigned).
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash))),
        _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, lead)));
    if (_mm_movemask_epi8(hits)) break;
    c += 16;
  }
#endif
  // A byte below 32 has none of its top three bits; x ^ b has a zero byte where x holds b.
  constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
  while (end - c >= 8) {
    uint64_t w;
    std::memcpy(&w, c, 8);
    if (hasZero(w & 0xE0E0E0E0E0E0E0E0u) | hasZero(w ^ (ones * '"')) |
        hasZero(w ^ (ones * '\\')) | hasZero(w ^ (ones * kDel)) | hasZero(w ^ (ones * kLatin1Lead)))
      break;
    c += 8;
  }
  return c;
}

}  // namespace

char* QuoteInto(char* at, std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  *at++ = '"';
  // Texts are mostly plain (long names carry their padding of blanks): each run of bytes that
  // needs no escape is found a group of bytes at a time and copied at once.
  const char* from = text.data();
  const char* const end = from + text.size();
  for (const char* c = from; c < end; ++c) {
    c = plainRunEnd(c, end);
    if (c == end) break;
    const unsigned char b = static_cast<unsigned char>(*c);
    const bool c1 = b == kLatin1Lead && end - c >= 2 &&
                    static_cast<unsigned char>(c[1]) >= 0x80 &&
                    static_cast<unsigned char>(c[1]) <= kC1Last;
    if (b >= 32 && b != '"' && b != '\\' && b != kDel && !c1) continue;
    std::memcpy(at, from, size_t(c - from));
    at += c - from;
    *at++ = '\\';
    if (b < 32 || b == kDel || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(*++c) : b;
      *at++ = 'x';
      *at++ = hex[code >> 4];
      *at++ = hex[code & 15];
    } else {
      *at++ = char(b);
    }
    from = c + 1;
  }
  std::memcpy(at, from, size_t(end - from));
  at += end - from;
  *at++ = '"';
  return at;
}

std::string Quote(const std::string& text) {
  std::string q(2 + 4 * text.size(), '\0');
  q.resize(size_t(QuoteInto(q.data(), text) - q.data()));
  return q;
}

}  // namespace vexa::inspect
