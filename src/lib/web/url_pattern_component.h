#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/result.h"
#include "web/url_pattern_parser.h"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// One compiled URL pattern component: its normalized pattern text and a
// matcher for the component's text, built once.
namespace telv_desktop_lib::web::urlpattern {

class Component {
 public:
  // Fails with the reason alone; the caller names the component.
  static Result<Component> compile(std::string_view input, EncodingCallback encode,
                                   const Options& options);

  bool matches(std::string_view text) const;
  // Whether the component matches one of the special schemes (for a protocol).
  bool matches_special_scheme() const;
  const std::string& pattern_string() const { return pattern_string_; }

  Component(Component&&) noexcept;
  Component& operator=(Component&&) noexcept;
  ~Component();

 private:
  // Most components are plain text, or plain text then "*": those skip the regexp.
  enum class Kind { kExact, kLiteralPrefix, kRegexp };

  Component() = default;

  std::string pattern_string_;
  Kind kind_ = Kind::kExact;
  std::string literal_;
  std::unique_ptr<icu::RegexPattern> regexp_;
};

}  // namespace telv_desktop_lib::web::urlpattern
