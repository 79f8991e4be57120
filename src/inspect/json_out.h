// The inspector's --json output: one document per command, its keys the text output's field
// names, in the same order.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vexa::inspect {

using Json = nlohmann::ordered_json;

// The readers hold every text as UTF-8 already (long names decoded from UTF-16, short-name
// bytes as the characters of their codes): a text goes into the document as it is. Writing
// the document replaces whatever is not UTF-8 rather than failing (see Dump).
inline std::string Utf8(std::string_view text) { return std::string(text); }

// The document as text, two blanks an indent; a byte that is not UTF-8 becomes U+FFFD.
inline std::string Dump(const Json& doc) {
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A whole number as an integer, as the text shows it; anything else as it is.
inline Json JsonNumber(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18)
    return Json(static_cast<int64_t>(v));
  return Json(v);
}

}  // namespace vexa::inspect
