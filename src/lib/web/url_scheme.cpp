/*
 * Reads the scheme at the start of URL text without a full parser, and filters argument lists by
 * it. url_scheme lower-cases the scheme characters as it scans up to the first ":"; without_links
 * calls it on each argument and drops those whose scheme equals, ignoring ASCII case, any of the
 * given schemes.
 */
#include "web/url_scheme.h"

#include <algorithm>

namespace telv_desktop_lib::web {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_scheme_char(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return to_lower(x) == to_lower(y); });
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view input) {
  std::size_t at = 0;
  while (at < input.size() && static_cast<unsigned char>(input[at]) <= 0x20) ++at;
  std::string scheme;
  for (; at < input.size(); ++at) {
    const char c = input[at];
    // Tabs and newlines are dropped anywhere inside the scheme, so "te\tlv:x" gives "telv".
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') break;
    // The first character must be a letter, so "1a:x" gives none; later ones may also be digits,
    // "+", "-" or ".".
    if (scheme.empty() ? !is_alpha(c) : !is_scheme_char(c)) return std::nullopt;
    scheme.push_back(to_lower(c));
  }
  // This rejects text with no ":" at all ("telv") and text whose ":" comes first (":x").
  if (at == input.size() || scheme.empty()) return std::nullopt;
  return scheme;
}

std::vector<std::string> without_links(std::span<const std::string> arguments,
                                       std::span<const std::string> schemes) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    const std::optional<std::string> scheme = url_scheme(argument);
    const bool link = scheme && std::any_of(schemes.begin(), schemes.end(), [&](const auto& own) {
                        return equals_ignoring_case(*scheme, own);
                      });
    if (!link) out.push_back(argument);
  }
  return out;
}

}  // namespace telv_desktop_lib::web
