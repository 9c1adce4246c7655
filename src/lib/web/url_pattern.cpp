/*
 * Compiles a URL Pattern constructor string into eight per-component matchers and tests parsed
 * URLs against them. compile parses the string and resolves it against an optional base URL. It
 * fills each absent component with "*" and blanks a special scheme's default port. It then
 * compiles protocol first, because whether that pattern accepts a special scheme decides how the
 * pathname is canonicalized and split. The results sit in one immutable Compiled object in
 * ComponentIndex order, so matches and the accessors index it directly and copies of a UrlPattern
 * share one compilation.
 */
#include "web/url_pattern.h"

#include <vector>

#include "web/url_pattern_canonicalize.h"
#include "web/url_pattern_component.h"
#include "web/url_pattern_constructor.h"
#include "web/url_pattern_init.h"

namespace telv_desktop_lib::web {

using urlpattern::Component;

// compile pushes protocol first, then the Rest table in the same order, so the ComponentIndex
// values index this vector directly.
struct UrlPattern::Compiled {
  std::vector<Component> components;
};

namespace {

// The components in the standard's order.
enum ComponentIndex {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash
};

// Detects an IPv6 literal at the start of a hostname pattern: "[" itself, or "[" right after a "{"
// group opener or a "\" escape. Input shorter than two characters never counts, so a lone "[" goes
// to the ordinary hostname canonicalizer.
bool is_ipv6_hostname_pattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// A failure is rewrapped to name the component and quote its input, for example invalid port
// pattern "x": followed by the component's own message.
Result<Component> compile_component(std::string_view name, const std::string& input,
                                    urlpattern::EncodingCallback encode,
                                    const urlpattern::Options& options) {
  Result<Component> component = Component::compile(input, encode, options);
  if (!component) {
    return make_error("invalid " + std::string(name) + " pattern \"" + input +
                      "\": " + component.error().message);
  }
  return component;
}

}  // namespace

UrlPattern::UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;
UrlPattern::UrlPattern(const UrlPattern&) = default;
UrlPattern& UrlPattern::operator=(const UrlPattern&) = default;
UrlPattern::~UrlPattern() = default;

Result<UrlPattern> UrlPattern::compile(std::string_view pattern, std::string_view base_url) {
  Result<urlpattern::UrlPatternInit> init = urlpattern::parse_constructor_string(pattern);
  if (!init) return init.error();
  if (base_url.empty() && !init->protocol) {
    return make_error("a pattern without a scheme needs a base URL");
  }
  if (!base_url.empty()) init->base_url = std::string(base_url);
  Result<urlpattern::UrlPatternInit> processed = urlpattern::process_pattern_init(*init);
  if (!processed) return processed.error();
  urlpattern::UrlPatternInit& p = *processed;
  // Components neither written nor taken from the base URL become "*", so they accept any value,
  // including an empty one.
  for (std::optional<std::string>* field : {&p.protocol, &p.username, &p.password, &p.hostname,
                                            &p.port, &p.pathname, &p.search, &p.hash}) {
    if (!*field) *field = "*";
  }
  // With protocol "https" and port "443", the port pattern becomes "", which matches the empty
  // text that matches passes for a URL with no port.
  if (is_special_scheme(*p.protocol) && default_port(*p.protocol) &&
      *p.port == std::to_string(*default_port(*p.protocol))) {
    p.port = "";
  }

  using namespace urlpattern;
  Result<Component> protocol =
      compile_component("protocol", *p.protocol, canonicalize_protocol, kDefaultOptions);
  if (!protocol) return protocol.error();
  // Special schemes have hierarchical paths, split at "/"; others an opaque text.
  const bool special = protocol->matches_special_scheme();
  // input is a reference into p, which outlives the table and the compile loop below.
  struct Rest {
    std::string_view name;
    const std::string& input;
    EncodingCallback encode;
    Options options;
  };
  const Rest rest[] = {
      {"username", *p.username, canonicalize_username, kDefaultOptions},
      {"password", *p.password, canonicalize_password, kDefaultOptions},
      {"hostname", *p.hostname,
       is_ipv6_hostname_pattern(*p.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname,
       kHostnameOptions},
      {"port", *p.port, canonicalize_port, kDefaultOptions},
      {"pathname", *p.pathname, special ? canonicalize_pathname : canonicalize_opaque_pathname,
       special ? kPathnameOptions : kDefaultOptions},
      {"search", *p.search, canonicalize_search, kDefaultOptions},
      {"hash", *p.hash, canonicalize_hash, kDefaultOptions},
  };
  // Components are compiled in order, so the first invalid one after protocol ends compile with
  // its error.
  auto compiled = std::make_shared<Compiled>();
  compiled->components.push_back(std::move(*protocol));
  for (const Rest& r : rest) {
    Result<Component> component = compile_component(r.name, r.input, r.encode, r.options);
    if (!component) return component.error();
    compiled->components.push_back(std::move(*component));
  }
  return UrlPattern(std::move(compiled));
}

bool UrlPattern::matches(const Url& url) const {
  const std::vector<Component>& c = compiled_->components;
  // Each component is tested against the URL field as text. An absent host, port, query or
  // fragment is tested as "", so a "" or "*" pattern accepts it. The && chain stops at the first
  // component that fails.
  return c[kProtocol].matches(url.scheme()) && c[kHostname].matches(url.host().value_or("")) &&
         c[kPort].matches(url.port() ? std::to_string(*url.port()) : std::string()) &&
         c[kPathname].matches(url.path()) && c[kSearch].matches(url.query().value_or("")) &&
         c[kHash].matches(url.fragment().value_or("")) && c[kUsername].matches(url.username()) &&
         c[kPassword].matches(url.password());
}

// Returns the normalized pattern text kept by Component::compile, not a canonicalized URL value;
// the other accessors do the same for their component.
const std::string& UrlPattern::protocol() const {
  return compiled_->components[kProtocol].pattern_string();
}
const std::string& UrlPattern::username() const {
  return compiled_->components[kUsername].pattern_string();
}
const std::string& UrlPattern::password() const {
  return compiled_->components[kPassword].pattern_string();
}
const std::string& UrlPattern::hostname() const {
  return compiled_->components[kHostname].pattern_string();
}
const std::string& UrlPattern::port() const {
  return compiled_->components[kPort].pattern_string();
}
const std::string& UrlPattern::pathname() const {
  return compiled_->components[kPathname].pattern_string();
}
const std::string& UrlPattern::search() const {
  return compiled_->components[kSearch].pattern_string();
}
const std::string& UrlPattern::hash() const {
  return compiled_->components[kHash].pattern_string();
}

}  // namespace telv_desktop_lib::web
