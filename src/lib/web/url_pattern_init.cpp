/*
 * Turns a record of component patterns into the record a pattern is built from. An optional base
 * URL is parsed first and supplies, escaped, each component before the first one the record gives.
 * The given components are then copied with a single ":", "?" or "#" delimiter removed, and a
 * relative pathname is joined to the base path's directory. Components neither given nor filled
 * stay unset.
 */
#include "web/url_pattern_init.h"

#include <string_view>

#include "web/url.h"
#include "web/url_pattern_parser.h"

namespace telv_desktop_lib::web::urlpattern {
namespace {

// Counts "/", an escaped "\/" and a group "{/" at the start as absolute, so "{/x}?" is not joined
// to the base path.
bool is_absolute_pathname(std::string_view input) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_leading(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return std::string(value);
}

}  // namespace

Result<UrlPatternInit> process_pattern_init(const UrlPatternInit& init) {
  UrlPatternInit result;
  std::optional<Url> base;
  if (init.base_url) {
    Result<Url> parsed = parse_url(*init.base_url);
    if (!parsed) return make_error("invalid base URL \"" + *init.base_url + "\"");
    base = std::move(*parsed);
    // Each component the pattern leaves out, up to the first it gives, comes
    // from the base, escaped so it matches literally. A pattern never takes
    // the base's username or password.
    if (!init.protocol) result.protocol = escape_pattern_string(base->scheme());
    if (!init.protocol && !init.hostname) {
      result.hostname = escape_pattern_string(base->host().value_or(""));
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // The base's numeric port becomes decimal text; a base with no port gives the empty pattern.
      result.port = base->port() ? std::to_string(*base->port()) : "";
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = escape_pattern_string(base->path());
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = escape_pattern_string(base->query().value_or(""));
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = escape_pattern_string(base->fragment().value_or(""));
    }
  }
  if (init.protocol) {
    std::string_view protocol = *init.protocol;
    // "https:" becomes "https"; only one trailing ":" is removed.
    if (!protocol.empty() && protocol.back() == ':') protocol.remove_suffix(1);
    result.protocol = std::string(protocol);
  }
  if (init.username) result.username = init.username;
  if (init.password) result.password = init.password;
  if (init.hostname) result.hostname = init.hostname;
  if (init.port) result.port = init.port;
  if (init.pathname) {
    result.pathname = init.pathname;
    // With base path "/a/c" and pathname "b", the escaped base directory "/a/" is prepended,
    // giving "/a/b". The added text stays pattern syntax, and a base path with no "/" leaves the
    // pathname as given.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(*result.pathname)) {
      const std::string base_path = escape_pattern_string(base->path());
      const std::size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) {
        result.pathname = base_path.substr(0, slash + 1) + *result.pathname;
      }
    }
  }
  if (init.search) result.search = strip_leading(*init.search, '?');
  if (init.hash) result.hash = strip_leading(*init.hash, '#');
  return result;
}

}  // namespace telv_desktop_lib::web::urlpattern
