#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// The URL pattern parser: one component's pattern text into a part list, and
// the part list back into a regular expression and a normalized pattern text.
namespace telv_desktop_lib::web::urlpattern {

enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type;
  std::string value;  // fixed text, or the regexp of a kRegexp part
  Modifier modifier;
  std::string name;  // empty for fixed text
  std::string prefix;
  std::string suffix;
};

// The delimiter ends a segment wildcard; the prefix is the one code point
// that a group swallows in front of itself ("/" in "/:id"). '\0' is none.
struct Options {
  char delimiter;
  char prefix;
};

inline constexpr Options kDefaultOptions{'\0', '\0'};
inline constexpr Options kHostnameOptions{'.', '\0'};
inline constexpr Options kPathnameOptions{'/', '/'};

// Canonicalizes fixed text of a component; fails on text that component cannot hold.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const Options& options,
                                               EncodingCallback encode);

// The regexp for the part list, in ICU syntax, anchored at both ends.
std::string generate_regexp(const std::vector<Part>& parts, const Options& options);

std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

// `input` with the pattern syntax characters backslash-escaped.
std::string escape_pattern_string(std::string_view input);

}  // namespace telv_desktop_lib::web::urlpattern
