#include "desktop/deep_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/desktop_app.h"

namespace telv_desktop_lib {
namespace {

using ::testing::IsEmpty;

constexpr const char* kCallback = "https://app.example.com/api/gmail/callback";

// What handling `link` did: the page it loaded (empty when none) and what it wrote.
struct Outcome {
  std::string loaded;
  std::string err;
};

Outcome handle(const std::string& link) {
  testing::DesktopApp desktop = testing::make_desktop_app();
  ::testing::internal::CaptureStderr();
  handle_deep_link(desktop.app(), web::parse_url(link).value(), testing::app_url());
  Outcome out{"", ::testing::internal::GetCapturedStderr()};
  if (!desktop.log().empty()) {
    EXPECT_EQ(desktop.log(), testing::raised_and_loaded(desktop.test.backend->window("main").url))
        << link;
    out.loaded = desktop.test.backend->window("main").url;
  }
  return out;
}

TEST(HandleDeepLink, FollowsTheGrammar) {
  struct Case {
    std::string link;
    std::string loaded;  // empty: ignored with a log line
  };
  const Case cases[] = {
      {"telv://open", testing::kAppUrlText},
      {"telv://open/callback?code=1#x", testing::kAppUrlText},
      {"TELV://open", testing::kAppUrlText},
      {"telv://gmail/callback", std::string(kCallback) + "?via=desktop"},
      {"telv://Open", ""},
      {"telv://GMAIL/callback", ""},
      {"telv:open", ""},
      {"telv:///open", ""},
      {"telv://gmail/callback/", ""},
      {"telv://gmail/other", ""},
      {"telv://somewhere", ""},
      {"https://app.example.com/company-platform", ""},
  };
  for (const Case& c : cases) {
    const Outcome out = handle(c.link);
    EXPECT_EQ(out.loaded, c.loaded) << c.link;
    const std::string line =
        "ignoring deep link " + web::parse_url(c.link).value().serialize() + "\n";
    EXPECT_EQ(out.err, c.loaded.empty() ? line : "") << c.link;
  }
}

TEST(HandleDeepLink, ForwardsTheFourSignInKeysInOrderReEncoded) {
  struct Case {
    const char* query;
    const char* forwarded;
  };
  const Case cases[] = {
      {"?code=abc&state=xyz", "code=abc&state=xyz&via=desktop"},
      {"?state=s1&other=1&code=c&state=s2", "state=s1&code=c&state=s2&via=desktop"},
      {"?error=access_denied&scope=mail+read", "error=access_denied&scope=mail+read&via=desktop"},
      {"?Code=c&STATE=s", "via=desktop"},
      {"?c%6Fde=v", "code=v&via=desktop"},
      {"?&&", "via=desktop"},
      {"?code=a&", "code=a&via=desktop"},
      {"?code", "code=&via=desktop"},
      {"?code=a%20b~", "code=a+b%7E&via=desktop"},
      {"?code=a#state=b", "code=a&via=desktop"},
      {"?via=desktop", "via=desktop"},
      {"?code=caf%C3%A9&state=%FF", "code=caf%C3%A9&state=%EF%BF%BD&via=desktop"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handle(std::string("telv://gmail/callback") + c.query).loaded,
              std::string(kCallback) + "?" + c.forwarded)
        << c.query;
  }
}

TEST(MailCallbackUrl, KeepsTheAppsOriginAndDropsItsPathQueryAndFragment) {
  const web::Url link = web::parse_url("telv://gmail/callback?code=1").value();
  std::optional<web::Url> target =
      mail_callback_url(link, testing::app_url("https://app.example.com:8443/p?x=1#y"));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->serialize(),
            "https://app.example.com:8443/api/gmail/callback?code=1&via=desktop");
  EXPECT_FALSE(mail_callback_url(link, testing::app_url("mailto:team@example.com")));
}

TEST(HandleDeepLink, DoesNothingWithoutAMainWindow) {
  testing::DesktopApp desktop = testing::make_desktop_app({}, false);
  ::testing::internal::CaptureStderr();
  handle_deep_link(desktop.app(), web::parse_url("telv://open").value(), testing::app_url());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(desktop.log(), IsEmpty());
}

TEST(DeepLinkPayload, TakesAnArrayOfURLStringsOrNothing) {
  struct Case {
    const char* payload;
    std::optional<std::vector<std::string>> urls;
  };
  const Case cases[] = {
      {R"(["telv://open"])", std::vector<std::string>{"telv://open"}},
      {" [ \"telv://open\" ,\n\"telv://gmail/callback?code=1\" ] ",
       std::vector<std::string>{"telv://open", "telv://gmail/callback?code=1"}},
      {"[]", std::vector<std::string>{}},
      {R"(["telv://open", "not a url"])", std::nullopt},
      {R"(["telv://open", 1])", std::nullopt},
      {R"(["telv://open"] x)", std::nullopt},
      {R"(["telv://open"][])", std::nullopt},
      {R"("telv://open")", std::nullopt},
      {R"({"url": "telv://open"})", std::nullopt},
      {R"(["telv://open")", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<web::Url>> urls = parse_deep_link_payload(c.payload);
    ASSERT_EQ(urls.has_value(), c.urls.has_value()) << c.payload;
    if (!urls) continue;
    std::vector<std::string> texts;
    for (const web::Url& url : *urls) texts.push_back(url.serialize());
    EXPECT_EQ(texts, *c.urls) << c.payload;
  }
}

TEST(DeepLinkEvent, HandlesEachLinkOfTheEventInOrder) {
  testing::DesktopApp desktop = testing::make_desktop_app();
  desktop.app().emit(shell::kDeepLinkEvent, R"(["telv://gmail/callback?code=1", "telv://open"])");
  std::vector<std::string> expected =
      testing::raised_and_loaded(std::string(kCallback) + "?code=1&via=desktop");
  for (std::string& request : testing::raised_and_loaded(testing::kAppUrlText)) {
    expected.push_back(std::move(request));
  }
  EXPECT_EQ(desktop.log(), expected);

  desktop.test.backend->clear_log();
  desktop.app().emit(shell::kDeepLinkEvent, R"(["telv://open", "nope"])");
  EXPECT_THAT(desktop.log(), IsEmpty());
}

}  // namespace
}  // namespace telv_desktop_lib
