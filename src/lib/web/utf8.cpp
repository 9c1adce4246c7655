/*
 * UTF-8 checking, decoding, encoding, and counting and clipping by scalar values. decode_one is
 * the shared decoder: it reads one sequence at pos, advances pos and reports through valid whether
 * the sequence was well-formed. is_valid_utf8 stops at the first bad sequence, while decode_utf8
 * keeps one U+FFFD for each. The counting and clipping functions only look for bytes that are not
 * continuation bytes, so they give right answers only on well-formed text, which to_valid_utf8 can
 * produce.
 */
#include "web/utf8.h"

namespace telv_desktop_lib::web {
namespace {

// Decodes one code point at `pos`; on an ill-formed sequence gives U+FFFD and
// advances past its maximal subpart, as the Encoding standard asks.
char32_t decode_one(std::string_view text, std::size_t& pos, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  valid = true;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int needed = 0;
  char32_t cp = 0;
  // lower and upper bound only the first continuation byte. They rule out overlongs (E0 needs A0
  // or more, F0 needs 90 or more), surrogates (ED stops at 9F) and values above U+10FFFF (F4 stops
  // at 8F), then they reset to 80..BF.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    needed = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    needed = 3;
    cp = lead & 0x07;
  } else {
    // C0, C1, F5..FF and stray continuation bytes are ill-formed alone, and each consumes one
    // byte.
    ++pos;
    valid = false;
    return kReplacementCharacter;
  }
  ++pos;
  for (int i = 0; i < needed; ++i) {
    // A bad continuation byte is not consumed, so it starts the next decode: E2 41 gives U+FFFD
    // and then "A".
    if (pos >= text.size() || byte(pos) < lower || byte(pos) > upper) {
      valid = false;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (byte(pos) & 0x3F);
    lower = 0x80;
    upper = 0xBF;
    ++pos;
  }
  return cp;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    decode_one(text, pos, valid);
    if (!valid) return false;
  }
  return true;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Reserving the byte count is enough, since each code point takes at least one byte.
  out.reserve(text.size());
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) out.push_back(decode_one(text, pos, valid));
  return out;
}

std::string to_valid_utf8(std::string_view text) {
  // Well-formed input is copied as it is, without a decode and encode round trip.
  if (is_valid_utf8(text)) return std::string(text);
  return encode_utf8(decode_utf8(text));
}

void append_utf8(std::string& out, char32_t cp) {
  // The thresholds pick 1 to 4 bytes; e.g. U+00E9 takes two: 0xC0 | 0x03 = C3 and 0x80 | 0x29 =
  // A9.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t cp : code_points) append_utf8(out, cp);
  return out;
}

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Only lead bytes are counted, so "é" (C3 A9) counts as one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string_view clip_to_scalar_values(std::string_view text, std::size_t limit) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls on the lead byte of the scalar value after the limit, so no sequence is
      // split: "aéb" (61 C3 A9 62) with limit 2 gives "aé".
      if (seen == limit) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace telv_desktop_lib::web
