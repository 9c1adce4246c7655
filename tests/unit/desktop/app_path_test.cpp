#include "desktop/app_path.h"

#include <gtest/gtest.h>

#include "shell/test_app.h"

namespace telv_desktop_lib {
namespace {

TEST(AppPathUrl, AcceptsOnlyPathsThatStayOnTheAppsOrigin) {
  testing::TestApp test = testing::make_test_app();
  test.app->manage_state<AppUrl>(
      AppUrl{web::parse_url("https://app.example.com:8443/company-platform?q#f").value()});
  const std::string origin = "https://app.example.com:8443";
  const std::string longest = "/" + std::string(499, 'a');
  std::string two_byte = "/";
  std::string two_byte_encoded = "/";
  for (int i = 0; i < 399; ++i) {
    two_byte += "\xC3\xA9";
    two_byte_encoded += "%C3%A9";
  }
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/", origin + "/"},
      {"/company-platform/chat?x=1#top", origin + "/company-platform/chat?x=1#top"},
      {longest, origin + longest},
      {longest + "a", std::nullopt},
      {two_byte, origin + two_byte_encoded},
      {"", std::nullopt},
      {"company-platform", std::nullopt},
      {"//evil.example/x", std::nullopt},
      {"/a\\b", std::nullopt},
      {"/chat?next=\\evil", std::nullopt},
      {"/\t/evil.example", std::nullopt},
      {"/\n/evil.example/", std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path.substr(0, 40));
    std::optional<web::Url> url = app_path_url(*test.app, path);
    ASSERT_EQ(url.has_value(), expected.has_value());
    if (url) {
      EXPECT_EQ(url->serialize(), *expected);
    }
  }
}

}  // namespace
}  // namespace telv_desktop_lib
