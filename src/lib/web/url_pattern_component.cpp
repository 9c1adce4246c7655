/*
 * Compiles one component's pattern text into a matcher and runs it. compile parses the text into
 * parts and keeps their normalized pattern string. It then picks the cheapest way to match: plain
 * fixed text is compared whole, fixed text ending in one bare full wildcard is compared as a
 * prefix, and any other shape becomes an ICU regular expression built from the parts. matches
 * switches on that choice, and matches_special_scheme runs it over the special scheme names.
 */
#include "web/url_pattern_component.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace telv_desktop_lib::web::urlpattern {
namespace {

// "U_REGEX_MISSING_CLOSE_BRACKET" as "missing close bracket".
std::string describe(UErrorCode status) {
  // Only a "U_REGEX_" prefix is stripped. Other codes keep their full name, lowercased with
  // spaces, for example "u illegal argument error".
  std::string name = u_errorName(status);
  if (name.rfind("U_REGEX_", 0) == 0) name.erase(0, 8);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
    return c == '_' ? ' ' : static_cast<char>(std::tolower(c));
  });
  return name;
}

}  // namespace

Component::Component(Component&&) noexcept = default;
Component& Component::operator=(Component&&) noexcept = default;
Component::~Component() = default;

Result<Component> Component::compile(std::string_view input, EncodingCallback encode,
                                     const Options& options) {
  Result<std::vector<Part>> parts = parse_pattern_string(input, options, encode);
  if (!parts) return parts.error();
  Component component;
  component.pattern_string_ = generate_pattern_string(*parts, options);

  // Fixed text, optionally ending in a bare "*": the regexp would be
  // "^literal$" or "^literal(.*)$", and no URL component holds a line
  // terminator for "." to stop at.
  const auto plain = [](const Part& p) {
    return p.type == PartType::kFixedText && p.modifier == Modifier::kNone;
  };
  // tail is the first part that is not unmodified fixed text. For example, fixed "/app" followed
  // by a full wildcard with prefix "/" gives literal "/app/" and a prefix match.
  const auto tail = std::find_if_not(parts->begin(), parts->end(), plain);
  // The wildcard must be the very last part, with no modifier and no suffix. A "*?" or text after
  // the wildcard needs the regexp path.
  const bool wildcard_tail = tail != parts->end() && tail + 1 == parts->end() &&
                             tail->type == PartType::kFullWildcard &&
                             tail->modifier == Modifier::kNone && tail->suffix.empty();
  // When no part remains, the parts concatenated are the whole literal, and the kind is left
  // unchanged from the default-constructed component.
  if (tail == parts->end() || wildcard_tail) {
    for (auto p = parts->begin(); p != tail; ++p) component.literal_ += p->value;
    if (wildcard_tail) {
      component.literal_ += tail->prefix;
      component.kind_ = Kind::kLiteralPrefix;
    }
    return component;
  }

  // A failure in ICU's compile is reported with the ICU error name turned readable by describe.
  const std::string regexp = generate_regexp(*parts, options);
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  component.regexp_.reset(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                     regexp.data(), static_cast<int32_t>(regexp.size()))),
                                 0, where, status));
  if (U_FAILURE(status)) return make_error("invalid regular expression (" + describe(status) + ")");
  component.kind_ = Kind::kRegexp;
  return component;
}

bool Component::matches(std::string_view text) const {
  switch (kind_) {
    case Kind::kExact:
      return text == literal_;
    case Kind::kLiteralPrefix:
      // substr clamps at the end of text, so text shorter than literal_ compares unequal instead
      // of throwing.
      return text.substr(0, literal_.size()) == literal_;
    case Kind::kRegexp:
      break;
  }
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  // A matcher that cannot be created, or a match that sets a failure status, counts as no match
  // rather than an error.
  const std::unique_ptr<icu::RegexMatcher> matcher(regexp_->matcher(input, status));
  if (U_FAILURE(status)) return false;
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

bool Component::matches_special_scheme() const {
  // A protocol pattern such as "*" or "http*" accepts at least one of these names, so it counts as
  // special.
  const std::string_view schemes[] = {"ftp", "file", "http", "https", "ws", "wss"};
  return std::any_of(std::begin(schemes), std::end(schemes),
                     [this](std::string_view s) { return matches(s); });
}

}  // namespace telv_desktop_lib::web::urlpattern
