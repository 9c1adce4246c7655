/*
 * Compiles shell-style wildcard text into a token list once, and matches labels against it.
 * compile decodes the pattern to code points and turns each one into a literal, any-one, any-run
 * or class token, merging runs of stars. matches decodes the label and walks text and tokens side
 * by side, keeping the position of the last star so that it can retry after a mismatch.
 */
#include "web/wildcard.h"

#include <algorithm>
#include <cstddef>

#include "web/utf8.h"

namespace telv_desktop_lib::web {

bool WildcardPattern::Token::matches_one(char32_t c) const {
  switch (kind) {
    case Kind::kLiteral:
      return c == literal;
    case Kind::kAnyOne:
      return true;
    case Kind::kClass: {
      const bool in = std::any_of(ranges.begin(), ranges.end(),
                                  [c](const Range& r) { return r.first <= c && c <= r.last; });
      // Negation flips the result of the membership test.
      return in != negated;
    }
    case Kind::kAnyRun:
      // An any-run token never matches a single character here; matches deals with it before
      // calling this.
      break;
  }
  return false;
}

Result<WildcardPattern> WildcardPattern::compile(std::string_view pattern) {
  const std::u32string cps = decode_utf8(pattern);
  const auto fail = [&](std::string_view why) {
    return make_error("invalid wildcard pattern \"" + std::string(pattern) +
                      "\": " + std::string(why));
  };
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == U'*') {
      // Consecutive stars mean the same as one.
      if (tokens.empty() || tokens.back().kind != Token::Kind::kAnyRun) {
        tokens.emplace_back(Token::Kind::kAnyRun);
      }
    } else if (c == U'?') {
      tokens.emplace_back(Token::Kind::kAnyOne);
    } else if (c == U'[') {
      Token token(Token::Kind::kClass);
      std::size_t j = i + 1;
      // "!" or "^" right after "[" negates the class, and first is set after it, so in "[!]x]" the
      // "]" is a member.
      if (j < cps.size() && (cps[j] == U'!' || cps[j] == U'^')) {
        token.negated = true;
        ++j;
      }
      const std::size_t first = j;
      bool closed = false;
      while (j < cps.size()) {
        // A "]" in the first place is a member, not the end: "[]a]" holds "]" and "a".
        if (cps[j] == U']' && j != first) {
          closed = true;
          break;
        }
        // A range needs a "-" followed by something other than "]": "[a-]" holds "a" and "-".
        if (j + 2 < cps.size() && cps[j + 1] == U'-' && cps[j + 2] != U']') {
          if (cps[j] > cps[j + 2]) return fail("reversed range in character class");
          token.ranges.push_back({cps[j], cps[j + 2]});
          j += 3;
        } else {
          token.ranges.push_back({cps[j], cps[j]});
          ++j;
        }
      }
      if (!closed) return fail("unclosed character class");
      tokens.push_back(std::move(token));
      // i is left on the closing "]", and the for loop's ++i steps past it.
      i = j;
    } else {
      tokens.emplace_back(Token::Kind::kLiteral, c);
    }
  }
  return WildcardPattern(std::string(pattern), std::move(tokens));
}

bool WildcardPattern::matches(std::string_view label) const {
  const std::u32string text = decode_utf8(label);
  // Greedy match with one backtrack point: on a mismatch, let the last star
  // swallow one more character. Linear in practice, quadratic at worst.
  std::size_t t = 0;
  std::size_t p = 0;
  // tokens_.size() stands for "no star seen yet".
  std::size_t star_p = tokens_.size();
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < tokens_.size() && tokens_[p].kind == Token::Kind::kAnyRun) {
      star_p = p++;
      star_t = t;
    } else if (p < tokens_.size() && tokens_[p].matches_one(text[t])) {
      ++p;
      ++t;
    } else if (star_p != tokens_.size()) {
      p = star_p + 1;
      t = ++star_t;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Token::Kind::kAnyRun) ++p;
  return p == tokens_.size();
}

}  // namespace telv_desktop_lib::web
