#include "web/url_pattern_canonicalize.h"

#include <algorithm>
#include <cctype>

#include "web/percent_encode.h"
#include "web/url.h"
#include "web/utf8.h"

namespace telv_desktop_lib::web::urlpattern {
namespace {

Error invalid(std::string_view what, std::string_view value) {
  return make_error("\"" + std::string(value) + "\" is not a valid " + std::string(what));
}

// A special URL to run the state-override parser on.
Url dummy_url() { return parse_url("https://dummy.invalid/").value(); }

bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  Result<Url> url = parse_url(std::string(value) + "://dummy.invalid/");
  if (!url) return invalid("scheme", value);
  return url->scheme();
}

Result<std::string> canonicalize_username(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.set_username(value);
  return url.username();
}

Result<std::string> canonicalize_password(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  url.set_password(value);
  return url.password();
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!parse_with_state_override(value, url, StateOverride::kHostname)) {
    return invalid("hostname", value);
  }
  return url.host().value_or("");
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (const char c : value) {
    if (!is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return invalid("IPv6 hostname", value);
    }
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value) {
  if (value.empty()) return std::string();
  // The parser would stop quietly at the first non-digit ("80abc" as 80).
  const bool digits =
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  Url url;
  if (!digits || !parse_with_state_override(value, url, StateOverride::kPort)) {
    return invalid("port", value);
  }
  return url.port() ? std::to_string(*url.port()) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A piece of a path: give the parser a leading "/-" of our own so that it
  // neither adds a slash nor folds a leading "." into one, then take it off.
  const bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? "" : "/-";
  // Parsed as the path of a whole URL (which starts out empty, unlike a
  // dummy URL's), where "?", "#" and outer spaces would end or be trimmed:
  // encoding the path set first leaves just what the path state would make.
  std::string cleaned = to_valid_utf8(value);
  std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  append_percent_encoded(modified, cleaned, EncodeSet::kPath);
  Result<Url> url = parse_url("https://dummy.invalid" + modified);
  if (!url) return invalid("pathname", value);
  std::string result = url->path();
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  std::string result;
  append_percent_encoded(result, value, EncodeSet::kC0Control);
  return result;
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!parse_with_state_override(value, url, StateOverride::kQuery)) {
    return invalid("search", value);
  }
  return url.query().value_or("");
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  Url url = dummy_url();
  if (!parse_with_state_override(value, url, StateOverride::kFragment)) {
    return invalid("hash", value);
  }
  return url.fragment().value_or("");
}

}  // namespace telv_desktop_lib::web::urlpattern
