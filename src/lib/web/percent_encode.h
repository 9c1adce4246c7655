#pragma once

#include <string>
#include <string_view>

// Percent-encoding and -decoding of bytes, with the URL standard's encode sets.
namespace telv_desktop_lib::web {

// Each set holds the C0 controls, DEL and every non-ASCII byte, plus:
//   kFragment:       space " < > `
//   kQuery:          space " # < >
//   kSpecialQuery:   kQuery and '
//   kPath:           kQuery and ? ^ ` { }
//   kUserinfo:       kPath and / : ; = @ [ \ ] |
//   kComponent:      kUserinfo and $ % & + ,
//   kFormUrlencoded: kComponent and ! ' ( ) ~
enum class EncodeSet : unsigned char {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// 0-15 for an ASCII hex digit of either case, else -1.
int hex_digit_value(char c);

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `input` to `out`, each byte in `set` written as "%" and two
// upper-case hex digits; with `space_as_plus`, a space becomes "+" instead.
void append_percent_encoded(std::string& out, std::string_view input, EncodeSet set,
                            bool space_as_plus = false);

// "%" and two hex digits become that byte; every other byte stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace telv_desktop_lib::web
