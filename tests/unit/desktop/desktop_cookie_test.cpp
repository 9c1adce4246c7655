#include "desktop/desktop_cookie.h"

#include <gtest/gtest.h>

#include "web/url.h"

namespace telv_desktop_lib {
namespace {

TEST(DesktopCookie, TakesTheBareHostOfTheAppUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://app.example.com/company-platform", "app.example.com"},
      {"https://app.example.com:8443/company-platform", "app.example.com"},
      {"http://127.0.0.1:8080/", "127.0.0.1"},
      {"http://[::1]:8080/", "[::1]"},
      {"file:///srv/app", "localhost"},
      {"telv:open", "localhost"},
  };
  for (const auto& [url, domain] : cases) {
    Result<web::Url> parsed = web::parse_url(url);
    ASSERT_TRUE(parsed) << url;
    EXPECT_EQ(cookie_domain(AppUrl{*parsed}), domain) << url;
  }
}

}  // namespace
}  // namespace telv_desktop_lib
