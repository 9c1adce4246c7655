#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// Shell-style wildcards for window and webview labels: "*" any run of
// characters, "?" one character, "[...]" a class (with "!" or "^" to negate
// and "a-z" ranges). Matched against the whole label, case-sensitively.
//
// Labels are UTF-8 and a "character" is one Unicode scalar value, so "?"
// matches "é" and ranges compare code points. There is no escape character:
// inside a class "*", "?" and "[" are literal, "]" is literal when it comes
// first, and "-" is literal first or last.
namespace telv_desktop_lib::web {

class WildcardPattern {
 public:
  // Fails on a malformed pattern: an unclosed class or a reversed range.
  static Result<WildcardPattern> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { kLiteral, kAnyOne, kAnyRun, kClass };
    explicit Token(Kind k, char32_t c = 0) : kind(k), literal(c) {}

    Kind kind;
    char32_t literal;
    bool negated = false;
    std::vector<Range> ranges;  // kClass only

    bool matches_one(char32_t c) const;
  };

  WildcardPattern(std::string text, std::vector<Token> tokens)
      : text_(std::move(text)), tokens_(std::move(tokens)) {}

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace telv_desktop_lib::web
