#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/result.h"
#include "web/url.h"

// URL Pattern (the URL Pattern standard): a constructor string such as
// "https://app.example.com/*" compiled once into per-component matchers.
// Regexp groups ("(\d+)") are in ICU's regex syntax. As anywhere in a
// pattern, ":" starts a group name, so an IPv6 host is written "[\:\:1]".
namespace telv_desktop_lib::web {

class UrlPattern {
 public:
  // Compiles a constructor string, optionally against a base URL text. The
  // error text says why the pattern does not compile.
  static Result<UrlPattern> compile(std::string_view pattern, std::string_view base_url = {});

  // The standard's "test": does `url` match every component?
  bool matches(const Url& url) const;

  // The component patterns as the standard normalizes them ("https", "*", ...).
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;
  UrlPattern(const UrlPattern&);
  UrlPattern& operator=(const UrlPattern&);
  ~UrlPattern();

 private:
  struct Compiled;
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled);
  std::shared_ptr<const Compiled> compiled_;  // immutable, so copies share it
};

}  // namespace telv_desktop_lib::web
