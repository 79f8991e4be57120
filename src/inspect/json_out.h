// The inspector's --json output: one document per command, its keys the text output's field
// names, in the same order.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vexa::inspect {

using Json = nlohmann::ordered_json;

// The readers keep one byte per character (a long name's UTF-16 units cut to their low byte,
// a short name's code page byte): each byte stands for the character of that number, which
// UTF-8 writes in one byte below 128 and in two from there.
inline std::string Utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(char(b));
    } else {
      out.push_back(char(0xC0 | (b >> 6)));
      out.push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// A whole number as an integer, as the text shows it; anything else as it is.
inline Json JsonNumber(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18)
    return Json(static_cast<int64_t>(v));
  return Json(v);
}

}  // namespace vexa::inspect
