/*
 * Converts between application/x-www-form-urlencoded text and a list of name/value pairs. Parsing
 * splits the input, then decode_part turns each name and value into repaired UTF-8; serializing
 * writes each pair through the shared percent encoder with the form set and spaces as "+".
 */
#include "web/form_urlencoded.h"

#include <algorithm>

#include "web/percent_encode.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web {
namespace {

// The "+" replacement runs before percent-decoding, so only literal pluses become spaces while an
// encoded plus survives: "a+b%2B" becomes "a b" then "a b+".
std::string decode_part(std::string_view part) {
  std::string plus_as_space(part);
  std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
  std::string bytes = percent_decode(plus_as_space);
  // Repairing rather than rejecting means parsing never fails: any byte sequence yields pairs.
  return is_valid_utf8(bytes) ? bytes : to_valid_utf8(bytes);
}

}  // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
  FormPairs pairs;
  while (!input.empty()) {
    const std::size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input = amp == std::string_view::npos ? std::string_view() : input.substr(amp + 1);
    // "a=1&&b=2" yields two pairs, since the empty middle piece is skipped.
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    // A piece without "=" gets an empty value, so "flag" parses as {"flag", ""}; a piece "=x" gets
    // an empty name.
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.push_back({decode_part(name), decode_part(value)});
  }
  return pairs;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
  std::string out;
  for (const FormPair& pair : pairs) {
    if (!out.empty()) out.push_back('&');
    append_percent_encoded(out, pair.name, EncodeSet::kFormUrlencoded, true);
    out.push_back('=');
    append_percent_encoded(out, pair.value, EncodeSet::kFormUrlencoded, true);
  }
  return out;
}

}  // namespace telv_desktop_lib::web
