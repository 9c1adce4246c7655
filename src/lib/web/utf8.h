#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers. Every length limit of the program counts Unicode scalar
// values, never bytes, so limits go through these.
namespace telv_desktop_lib::web {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs, <= U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes with the WHATWG "UTF-8 decode without BOM" error handling: each
// maximal ill-formed subsequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view text);

// `text` with every ill-formed subsequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// Number of scalar values in well-formed `text`.
std::size_t count_scalar_values(std::string_view text);

// The longest prefix of well-formed `text` holding at most `limit` scalar values.
std::string_view clip_to_scalar_values(std::string_view text, std::size_t limit);

}  // namespace telv_desktop_lib::web
