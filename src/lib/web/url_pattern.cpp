#include "web/url_pattern.h"

#include <array>

#include "web/url_pattern_canonicalize.h"
#include "web/url_pattern_component.h"
#include "web/url_pattern_constructor.h"
#include "web/url_pattern_init.h"

namespace telv_desktop_lib::web {

using urlpattern::Component;

struct UrlPattern::Compiled {
  Component protocol;
  Component username;
  Component password;
  Component hostname;
  Component port;
  Component pathname;
  Component search;
  Component hash;
};

namespace {

bool is_ipv6_hostname_pattern(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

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
  for (std::optional<std::string>* field : {&p.protocol, &p.username, &p.password, &p.hostname,
                                            &p.port, &p.pathname, &p.search, &p.hash}) {
    if (!*field) *field = "*";
  }
  if (is_special_scheme(*p.protocol) && default_port(*p.protocol) &&
      *p.port == std::to_string(*default_port(*p.protocol))) {
    p.port = "";
  }

  using namespace urlpattern;
  Result<Component> protocol =
      compile_component("protocol", *p.protocol, canonicalize_protocol, kDefaultOptions);
  if (!protocol) return protocol.error();
  Result<Component> username =
      compile_component("username", *p.username, canonicalize_username, kDefaultOptions);
  if (!username) return username.error();
  Result<Component> password =
      compile_component("password", *p.password, canonicalize_password, kDefaultOptions);
  if (!password) return password.error();
  Result<Component> hostname = compile_component(
      "hostname", *p.hostname,
      is_ipv6_hostname_pattern(*p.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname,
      kHostnameOptions);
  if (!hostname) return hostname.error();
  Result<Component> port = compile_component("port", *p.port, canonicalize_port, kDefaultOptions);
  if (!port) return port.error();
  // Special schemes have hierarchical paths, split at "/"; others an opaque text.
  const bool special = protocol->matches_special_scheme();
  Result<Component> pathname =
      special ? compile_component("pathname", *p.pathname, canonicalize_pathname, kPathnameOptions)
              : compile_component("pathname", *p.pathname, canonicalize_opaque_pathname,
                                  kDefaultOptions);
  if (!pathname) return pathname.error();
  Result<Component> search =
      compile_component("search", *p.search, canonicalize_search, kDefaultOptions);
  if (!search) return search.error();
  Result<Component> hash = compile_component("hash", *p.hash, canonicalize_hash, kDefaultOptions);
  if (!hash) return hash.error();

  return UrlPattern(std::make_shared<const Compiled>(Compiled{
      std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
      std::move(*port), std::move(*pathname), std::move(*search), std::move(*hash)}));
}

bool UrlPattern::matches(const Url& url) const {
  const Compiled& c = *compiled_;
  if (!c.protocol.matches(url.scheme())) return false;
  if (!c.hostname.matches(url.host().value_or(""))) return false;
  if (!c.port.matches(url.port() ? std::to_string(*url.port()) : std::string())) return false;
  if (!c.pathname.matches(url.path())) return false;
  if (!c.search.matches(url.query().value_or(""))) return false;
  if (!c.hash.matches(url.fragment().value_or(""))) return false;
  return c.username.matches(url.username()) && c.password.matches(url.password());
}

const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string(); }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string(); }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string(); }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string(); }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string(); }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string(); }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string(); }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string(); }

}  // namespace telv_desktop_lib::web
