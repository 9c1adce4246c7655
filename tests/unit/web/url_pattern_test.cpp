#include "web/url_pattern.h"

#include <gtest/gtest.h>

namespace telv_desktop_lib::web {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view url;
  bool matches;
};

void check(const MatchCase& c, std::string_view base) {
  const auto pattern = UrlPattern::compile(c.pattern, base);
  ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error().message;
  const auto url = parse_url(c.url);
  ASSERT_TRUE(url.ok()) << c.url;
  EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " vs " << c.url;
}

// The patterns a capability holds: an origin followed by "/*".
TEST(UrlPattern, OriginPatternsMatchTheirOriginOnly) {
  const MatchCase cases[] = {
      {"https://app.example.com/*", "https://app.example.com/", true},
      {"https://app.example.com/*", "https://app.example.com", true},
      {"https://app.example.com/*", "https://app.example.com/company-platform/chat?x=1#top", true},
      {"https://app.example.com/*", "https://APP.Example.COM/x", true},
      {"https://app.example.com/*", "https://app.example.com:443/x", true},  // default port
      {"https://app.example.com/*", "https://user:secret@app.example.com/x", true},
      {"https://app.example.com/*", "http://app.example.com/x", false},
      {"https://app.example.com/*", "wss://app.example.com/x", false},
      {"https://app.example.com/*", "about:blank", false},
      {"https://app.example.com/*", "https://app.example.com:8443/x", false},
      {"https://app.example.com/*", "https://other.example.com/x", false},
      {"https://app.example.com/*", "https://app.example.com.evil.test/x", false},
      {"https://app.example.com/*", "https://evil.test/https://app.example.com/", false},
      {"https://example.com:8443/*", "https://example.com:8443/a", true},
      {"https://example.com:8443/*", "https://example.com/a", false},
      {"https://example.com:8443/*", "https://example.com:443/a", false},
      {"https://example.com:443/*", "https://example.com/a", true},  // default port in the pattern
      {"http://example.com:80/*", "http://example.com:80/", true},
      {"https://App.Example.COM/*", "https://app.example.com/x", true},
      {"http://127.0.0.1:47801/*", "http://127.0.0.1:47801/", true},
      {"http://127.0.0.1:47801/*", "http://2130706433:47801/", true},  // same address
      {"http://127.0.0.1:47801/*", "http://localhost:47801/", false},
      {"http://127.0.0.1:47801/*", "http://127.0.0.1:47802/", false},
      {"http://[\\:\\:1]:8080/*", "http://[::1]:8080/x", true},
      {"http://[\\:\\:1]:8080/*", "http://[0:0::1]:8080/x", true},
      {"http://[\\:\\:1]:8080/*", "http://[::2]:8080/x", false},
      {"http://[\\:\\:1]:8080/*", "http://[::1]/x", false},
      {"https://*.example.com/*", "https://app.example.com/", true},
      {"https://*.example.com/*", "https://example.com/", false},
  };
  for (const auto& c : cases) check(c, {});
}

TEST(UrlPattern, NormalizesComponentPatterns) {
  struct Case {
    std::string_view pattern;
    std::string_view protocol, username, hostname, port, pathname, search, hash;
  };
  const Case cases[] = {
      {"https://app.example.com/*", "https", "*", "app.example.com", "", "/*", "*", "*"},
      {"https://example.com:8443/*", "https", "*", "example.com", "8443", "/*", "*", "*"},
      {"https://example.com:443/*", "https", "*", "example.com", "", "/*", "*", "*"},
      {"https://App.Example.COM/*", "https", "*", "app.example.com", "", "/*", "*", "*"},
      {"http://[\\:\\:1]:8080/*", "http", "*", "[\\:\\:1]", "8080", "/*", "*", "*"},
      {"https://u@example.com/a/../b?q#h", "https", "u", "example.com", "", "/b", "q", "h"},
      {"https://example.com?q", "https", "*", "example.com", "", "/", "q", "*"},
      {"https://example.com/:id(\\d+)/:rest*", "https", "*", "example.com", "", "/:id(\\d+)/:rest*",
       "*", "*"},
      {"data\\:text/plain,*", "data", "*", "", "", "text/plain,*", "*", "*"},
  };
  for (const auto& c : cases) {
    const auto p = UrlPattern::compile(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error().message;
    EXPECT_EQ(p->protocol(), c.protocol) << c.pattern;
    EXPECT_EQ(p->username(), c.username) << c.pattern;
    EXPECT_EQ(p->password(), "*") << c.pattern;
    EXPECT_EQ(p->hostname(), c.hostname) << c.pattern;
    EXPECT_EQ(p->port(), c.port) << c.pattern;
    EXPECT_EQ(p->pathname(), c.pathname) << c.pattern;
    EXPECT_EQ(p->search(), c.search) << c.pattern;
    EXPECT_EQ(p->hash(), c.hash) << c.pattern;
  }
}

// Relative pathnames resolve against the base; groups written the long way
// come back in their shortest form.
TEST(UrlPattern, NormalizesPathnameSyntax) {
  struct Case {
    std::string_view pattern;
    std::string_view pathname;
    std::string_view base = "https://example.com";
  };
  const Case cases[] = {
      {"books/:id", "/shop/books/:id", "https://example.com/shop/index.html"},  // relative
      {"/books/:id", "/books/:id", "https://example.com/shop/index.html"},
      {"/(.*)", "/*"},
      {"/:id([^\\/]+?)", "/:id"},
      {"/{a}", "/a"},
      {"/{a}?", "/{a}?"},
      {"/:foo\\bar", "{/:foo}bar"},  // grouped, or "bar" would join the name
      {"/:a(\\d+)-:b", "/:a(\\d+)-:b"},
      {"/*/:name", "/*/:name"},
      {"/\\*", "/\\*"},
  };
  for (const auto& c : cases) {
    const auto p = UrlPattern::compile(c.pattern, c.base);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error().message;
    EXPECT_EQ(p->pathname(), c.pathname) << c.pattern;
  }
}

// Names, regexp groups, wildcards and modifiers, relative to a base URL.
TEST(UrlPattern, MatchesGroupsAndModifiers) {
  const MatchCase cases[] = {
      {"/books/:id", "https://example.com/books/42", true},
      {"/books/:id", "https://example.com/books/", false},
      {"/books/:id", "https://example.com/books/42/pages", false},
      {"/books/:id", "http://example.com/books/42", false},  // the base's scheme
      {"/books/:id?", "https://example.com/books", true},
      {"/*.png", "https://example.com/img/logo.png", true},
      {"/*.png", "https://example.com/img/logo.jpg", false},
      {"{/old}?/new", "https://example.com/new", true},
      {"{/old}?/new", "https://example.com/old/new", true},
      {"{/old}?/new", "https://example.com/older/new", false},
      {"/:id(\\d+)", "https://example.com/42", true},
      {"/:id(\\d+)", "https://example.com/4x", false},
      {"/files/:path+", "https://example.com/files/a/b/c", true},
      {"/files/:path+", "https://example.com/files", false},
      {"/files/:path*", "https://example.com/files", true},
      {"/caf\xC3\xA9", "https://example.com/caf%C3%A9", true},  // encoded like the URL
      {"/a b", "https://example.com/a%20b", true},
      {"/a/./b/../c", "https://example.com/a/c", true},
      {"/search?q=:term", "https://example.com/search?q=cats", true},
      {"/search?q=:term", "https://example.com/search?q=", false},
      {"#top", "https://example.com/", false},
      {"#top", "https://example.com/#top", true},
  };
  for (const auto& c : cases) check(c, "https://example.com");
}

TEST(UrlPattern, ReportsWhyAPatternDoesNotCompile) {
  struct Case {
    std::string_view pattern;
    std::string_view base;
    std::string_view error;
  };
  const Case cases[] = {
      {"https://exa mple.com/*", "",
       "invalid hostname pattern \"exa mple.com\": \"exa mple.com\" is not a valid hostname"},
      {"https://example.com/(", "", "invalid pathname pattern \"/(\": unbalanced parenthesis at 1"},
      {"https://example.com/(a(b))", "",
       "invalid pathname pattern \"/(a(b))\": capturing group inside a regexp group at 1"},
      {"https://example.com/([a)", "",
       "invalid pathname pattern \"/([a)\": invalid regular expression (missing close bracket)"},
      {"https://example.com/{a", "", "invalid pathname pattern \"/{a\": expected \"}\" at 3"},
      {"https://example.com/a}", "", "invalid pathname pattern \"/a}\": unexpected \"}\" at 2"},
      {"https://example.com/:a/:a", "",
       "invalid pathname pattern \"/:a/:a\": duplicate group name \"a\""},
      {"https://example.com:99999/*", "",
       "invalid port pattern \"99999\": \"99999\" is not a valid port"},
      {"https://example.com:80ab/*", "",
       "invalid port pattern \"80ab\": \"80ab\" is not a valid port"},
      // Colons in a pattern start group names, so an IPv6 address needs them escaped.
      {"http://[::1]:8080/*", "", "invalid hostname pattern \"[::1]\": missing group name at 1"},
      {"/books/:id", "", "a pattern without a scheme needs a base URL"},
      {"/books/:id", "not a url", "invalid base URL \"not a url\""},
  };
  for (const auto& c : cases) {
    const auto p = UrlPattern::compile(c.pattern, c.base);
    ASSERT_FALSE(p.ok()) << c.pattern;
    EXPECT_EQ(p.error().message, c.error);
  }
}

}  // namespace
}  // namespace telv_desktop_lib::web
