#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

// Shell-style wildcards for window and webview labels: "*" any run of
// characters, "?" one character, "[...]" a class (with "!" or "^" to negate
// and "a-z" ranges). Matched against the whole label, case-sensitively.
namespace telv_desktop_lib::web {

class WildcardPattern {
 public:
  // Fails on a malformed pattern (an unclosed class).
  static Result<WildcardPattern> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  explicit WildcardPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace telv_desktop_lib::web
