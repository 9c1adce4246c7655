/*
 * Table-driven tests for WildcardPattern: each pattern must compile, must match or refuse a whole
 * label, and must give back its source text unchanged; malformed bracket classes must fail to
 * compile.
 */
#include "web/wildcard.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib::web {
namespace {

TEST(WildcardPattern, MatchesWholeLabels) {
  struct Case {
    std::string_view pattern;
    std::string_view label;
    bool matches;
  };
  // The cases pin down the dialect: "*" spans any run including none, "?" takes one scalar value
  // rather than one byte, "[...]" takes one from a set or code point range with "!" or "^"
  // negating, and matching is exact and case-sensitive.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},   // case-sensitive
      {"main", "main2", false},  // whole label, not a prefix
      {"main", "amain", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything at all", true},
      {"main-*", "main-", true},
      {"main-*", "main-settings", true},
      {"main-*", "main", false},
      {"*-view", "a-b-view", true},  // star backtracks past an earlier "-"
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**x", "x", true},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"?", "\xC3\xA9", true},  // one scalar value, two bytes
      {"??", "\xC3\xA9", false},
      {"caf?", "caf\xC3\xA9", true},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "cx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[^a-c]", "a", false},
      {"[]a]", "]", true},  // "]" first is literal
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[a-]", "-", true},   // "-" last is literal
      {"[*?[]", "*", true},  // metacharacters are literal in a class
      {"[*?[]", "x", false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // range over code points (a-grave..y-diaeresis)
      {"[\xC3\xA0-\xC3\xBF]", "e", false},
      {"win-[0-9]*", "win-42", true},
      {"win-[0-9]*", "win-x", false},
  };
  for (const auto& c : cases) {
    // compile returns a result that may hold an error, so ok() is asserted before the arrow
    // dereferences it; ASSERT ends the test instead of reading a failed result.
    const auto pattern = WildcardPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern;
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

TEST(WildcardPattern, RejectsMalformedClasses) {
  // Since a "]" right after "[" or "[!" is a literal, "[]" and "[!]" are unclosed like "[" and
  // "[abc"; "[z-a]" is a reversed range.
  for (const std::string_view pattern : {"[", "[abc", "main[", "[]", "[!]", "[z-a]"}) {
    EXPECT_FALSE(WildcardPattern::compile(pattern).ok()) << pattern;
  }
}

}  // namespace
}  // namespace telv_desktop_lib::web
