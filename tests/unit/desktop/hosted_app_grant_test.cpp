#include "desktop/hosted_app_grant.h"

#include <gtest/gtest.h>

#include "web/url_pattern.h"

namespace telv_desktop_lib {
namespace {

TEST(HostedAppGrant, OriginTextOfTheAppUrl) {
  struct Case {
    std::string_view url;
    std::string_view origin;
  };
  const Case cases[] = {
      {"https://app.example.com/company-platform", "https://app.example.com"},
      {"https://app.example.com:443/company-platform", "https://app.example.com"},
      {"https://App.Example.COM:8443/x?y#z", "https://app.example.com:8443"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://127.0.0.1/", "http://127.0.0.1"},
      {"https://app.example.com:8443/company-platform", "https://app.example.com:8443"},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080"},
      {"file:///srv/app/index.html", "null"},
  };
  for (const auto& c : cases) {
    auto url = web::parse_url(c.url);
    ASSERT_TRUE(url.ok()) << c.url;
    EXPECT_EQ(app_origin(AppUrl{*url}), c.origin) << c.url;
  }
}

TEST(HostedAppGrant, CapabilityGrantsTheOriginSixPermissionsInMain) {
  const AclCapability capability = hosted_app_capability("https://app.example.com:8443");
  EXPECT_EQ(capability.identifier, "hosted-app");
  EXPECT_EQ(capability.description, "");
  EXPECT_FALSE(capability.local);
  EXPECT_EQ(capability.remote_urls, std::vector<std::string>{"https://app.example.com:8443/*"});
  EXPECT_EQ(capability.windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_EQ(capability.permissions,
            (std::vector<std::string>{"allow-notify", "allow-set-badge", "allow-set-tray-menu",
                                      "allow-update-ready", "allow-restart-to-update",
                                      "notification:allow-is-permission-granted"}));
  EXPECT_FALSE(capability.platforms);
}

TEST(HostedAppGrant, RemotePatternMatchesExactlyTheOrigin) {
  struct Case {
    std::string_view origin;
    std::string_view pattern;
    std::string_view same_origin_url;
    std::string_view other_url;
  };
  const Case cases[] = {
      {"https://app.example.com", "https://app.example.com/*",
       "https://app.example.com/company-platform/chat?x=1", "https://app.example.com:8443/"},
      {"http://127.0.0.1:47801", "http://127.0.0.1:47801/*", "http://127.0.0.1:47801/",
       "http://127.0.0.1:47802/"},
      {"http://[::1]:8080", "http://[\\:\\:1]:8080/*", "http://[::1]:8080/a",
       "http://[::2]:8080/a"},
      {"https://a+b.example", "https://a\\+b.example/*", "https://a+b.example/",
       "https://aab.example/"},
  };
  for (const auto& c : cases) {
    const AclCapability capability = hosted_app_capability(c.origin);
    ASSERT_EQ(capability.remote_urls.size(), 1u);
    EXPECT_EQ(capability.remote_urls[0], c.pattern);
    auto pattern = web::UrlPattern::compile(capability.remote_urls[0]);
    ASSERT_TRUE(pattern.ok()) << c.origin << ": " << pattern.error().message;
    EXPECT_TRUE(pattern->matches(*web::parse_url(c.same_origin_url))) << c.same_origin_url;
    EXPECT_FALSE(pattern->matches(*web::parse_url(c.other_url))) << c.other_url;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
