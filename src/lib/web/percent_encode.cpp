/*
 * Percent-encodes and -decodes bytes using the URL standard's encode sets. The sets are folded at
 * compile time into a 256-entry table with one bit per set: a byte is in a set when it is below
 * 0x20, above 0x7E, or listed in that set's extra members. Encoding consults the table byte by
 * byte; decoding needs no table.
 */
#include "web/percent_encode.h"

#include <array>
#include <cstdint>

namespace telv_desktop_lib::web {
namespace {

// Set k is read as static_cast<EncodeSet>(k) and stored in bit k, so adding a set means extending
// this switch and kSetCount; a uint8_t holds at most eight sets.
constexpr std::string_view extra_members(EncodeSet set) {
  switch (set) {
    case EncodeSet::kC0Control:
      return "";
    case EncodeSet::kFragment:
      return " \"<>`";
    case EncodeSet::kQuery:
      return " \"#<>";
    case EncodeSet::kSpecialQuery:
      return " \"#<>'";
    case EncodeSet::kPath:
      return " \"#<>?^`{}";
    case EncodeSet::kUserinfo:
      return " \"#<>?^`{}/:;=@[\\]|";
    case EncodeSet::kComponent:
      return " \"#<>?^`{}/:;=@[\\]|$%&+,";
    case EncodeSet::kFormUrlencoded:
      return " \"#<>?^`{}/:;=@[\\]|$%&+,!'()~";
  }
  return "";
}

constexpr int kSetCount = 8;

// Bit k of entry b: byte b belongs to set k.
constexpr std::array<std::uint8_t, 256> kMembership = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < kSetCount; ++k) {
      // b > 0x7E puts DEL and every non-ASCII byte in every set.
      const bool member = b < 0x20 || b > 0x7E ||
                          extra_members(static_cast<EncodeSet>(k)).find(static_cast<char>(b)) !=
                              std::string_view::npos;
      if (member) table[b] |= static_cast<std::uint8_t>(1u << k);
    }
  }
  return table;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kMembership[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set,
                            bool space_as_plus) {
  // Bytes that need no encoding are collected as a run and appended in one call when an encoded
  // byte or the end is reached.
  std::size_t run = 0;  // start of the bytes not yet appended, which need no encoding
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    const bool plus = space_as_plus && byte == ' ';
    if (!plus && !in_encode_set(byte, set)) continue;
    out.append(input, run, i - run);
    run = i + 1;
    if (plus) {
      out.push_back('+');
    } else {
      // Byte 0xE9 becomes "%E9".
      const char escape[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      out.append(escape, 3);
    }
  }
  out.append(input, run, input.size() - run);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A "%" not followed by two hex digits is kept as is, so "%4" and "%zz" pass through
    // unchanged; "%2F" becomes "/".
    if (input[i] == '%' && i + 2 < input.size() && hex_digit_value(input[i + 1]) >= 0 &&
        hex_digit_value(input[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(hex_digit_value(input[i + 1]) * 16 + hex_digit_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace telv_desktop_lib::web
