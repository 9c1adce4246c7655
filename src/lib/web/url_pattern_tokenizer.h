#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// The URL pattern tokenizer: splits pattern text into names, regexp groups,
// modifiers, braces and plain characters. Indices count code points.
namespace telv_desktop_lib::web::urlpattern {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(...)", value without the parentheses
  kName,           // ":name", value without the colon
  kChar,           // any other code point
  kEscapedChar,    // "\x", value "x"
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,            // always last
  kInvalidChar,    // what the lenient policy makes of a tokenizing error
};

struct Token {
  TokenType type;
  std::size_t index;  // code point offset in the input
  std::string value;  // UTF-8
};

enum class TokenizePolicy { kStrict, kLenient };

// Strict fails on the first tokenizing error; lenient turns it into an
// invalid-char token and never fails.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// Whether `c` may appear in a group name (first: may start one).
bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace telv_desktop_lib::web::urlpattern
